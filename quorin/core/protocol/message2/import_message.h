#pragma once

#include "quorin/core/protocol/frame.h"

#include <optional>

namespace quorin {

struct DataCenter;

inline constexpr int importSliceCount = 8;

// One slice of a bulk import (long frame, code 2): slices 0..5 carry the
// stored mode of that number, slices 6 and 7 the global settings. The
// payload is built on first use, from the process-wide store or the one
// given (which must outlive that use), and kept.
class ImportMessage : public MessageV2 {
public:
    explicit ImportMessage(int slice);
    ImportMessage(int slice, const DataCenter &store)
        : slice(slice)
        , _store(&store)
    {}

    Bytes payload() const override;
    bool isValid() const override { return slice >= 0 && slice < importSliceCount; }
    const char *name() const override { return "ImportMessage"; }

    const int slice;

private:
    const DataCenter *_store;
    mutable std::optional<Bytes> _payload;
};

} // namespace quorin
