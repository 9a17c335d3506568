#pragma once

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/files/target_curve.h"
#include "quorin/core/store/notifier.h"

#include <optional>
#include <string>

namespace quorin {

// What the automatic equalizer fits to and within: the target (the house curve's values, or a
// target file read with its name) and the limits (match range, boosts, Q, number of bands,
// where the fit starts).
struct AutoEqSettings {
    tuning::HouseCurve house{};
    // A target file in the house curve's place; nothing for the house curve.
    std::optional<tuning::TargetCurve> targetFile;
    std::string targetFileName;
    autoeq::Limits limits{};
};

// How the acoustic sum is shown and aligned: every output's response on the graph or only a
// group's, and the alignment range (each end nothing for the crossover region's).
struct SumSettings {
    bool allOutputs = false;
    std::optional<double> lowHz;
    std::optional<double> highHz;

    bool operator==(const SumSettings &) const = default;
};

// The equalizer page's panels' settings for the session. Every setter notifies once.
class PanelSettings : public Notifier<PanelSettings> {
public:
    const AutoEqSettings &autoEq() const { return _autoEq; }
    const SumSettings &sum() const { return _sum; }

    void setAutoEq(AutoEqSettings settings);
    void setSum(SumSettings settings);

    // The defaults of both panels, notified.
    void reset();

private:
    AutoEqSettings _autoEq;
    SumSettings _sum;
};

} // namespace quorin
