#pragma once

#include "quorin/message_center.h"

#include <optional>

namespace quorin {

inline constexpr int importSliceCount = 8;

// One slice of a bulk import (long frame, code 2): slices 0..5 carry the
// stored mode of that number, slices 6 and 7 the global settings. The
// payload is built from the store on first use and kept.
class ImportMessage : public MessageV2 {
public:
    explicit ImportMessage(int slice)
        : slice(slice)
    {}

    Bytes payload() const override;
    bool isValid() const override { return slice >= 0 && slice < importSliceCount; }
    const char *name() const override { return "ImportMessage"; }

    const int slice;

private:
    mutable std::optional<Bytes> _payload;
};

} // namespace quorin
