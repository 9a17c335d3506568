#pragma once

#include "quorin/data_center.h"
#include "quorin/tuning_files/measurement.h"
#include "quorin/ui/file_picker.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorin {

class ClickButton;
class EqualizerCurve;

// The equalizer page's buttons for tuners' files, about the selected output:
// - "导入EQ" takes a parametric-EQ text file (into its partner too while linked) as one step
//   of the edit history, or refuses it whole with the lines that cannot be taken;
// - "导出EQ" writes its bands and crossover as such a file;
// - "加载测量" keeps a measured response of it for the session, which the curve draws with
//   the predicted result; "清除测量" drops it.
class TuningFileBar : public QWidget {
public:
    // `targets` names the outputs an imported file goes to: the selected one, and its partner
    // while linked.
    TuningFileBar(EqualizerCurve *curve, std::function<std::vector<int>()> targets,
                  QWidget *parent = nullptr);

    void setPicker(FilePicker picker) { _picker = std::move(picker); }
    bool hasMeasurement(int channel) const;

    void importEq();
    void exportEq();
    void loadMeasurement();
    void clearMeasurement();

private:
    // The shown output's measurement, on the curve.
    void _showMeasurement();
    void _tell(const QString &text);
    // A file the user picks, as its name and text; nothing when cancelled or unreadable
    // (said with `refusal`, e.g. "不能导入").
    std::optional<std::pair<QString, std::string>> _openText(const QString &title,
                                                             const QString &refusal);

    EqualizerCurve *_curve;
    std::function<std::vector<int>()> _targets;
    ClickButton *_clear = nullptr;
    FilePicker _picker = FilePicker::nativeDialogs();
    std::array<std::optional<tuning::Measurement>, channelCount> _measurements;
    int _shownChannel = -1;
};

} // namespace quorin
