#pragma once

#include "quorin/core/files/measurement.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/shared/file_picker.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QEvent;

namespace quorin {

class ClickButton;
class EqualizerCurve;

// The equalizer page's buttons for tuners' files, about the selected output:
// - "导入EQ" takes a parametric-EQ text file (into its partner too while linked) as one step
//   of the edit history, or refuses it whole with the lines that cannot be taken;
// - "导出EQ" writes its bands and crossover as such a file;
// - "加载测量" keeps one or more measured responses of it (microphone positions) for the
//   session, in Measurements; the curve draws their power average, smoothed as chosen beside it,
//   with the spread between the positions and the predicted result; "清除测量" drops them;
// - "自动EQ…" opens the automatic equalizer (its action comes from the page).
class TuningFileBar : public QWidget {
    Q_OBJECT

public:
    // `targets` names the outputs an imported file goes to: the selected one, and its partner
    // while linked.
    TuningFileBar(EqualizerCurve *curve, std::function<std::vector<int>()> targets,
                  QWidget *parent = nullptr);

    void setPicker(FilePicker picker) { _picker = std::move(picker); }
    const FilePicker &picker() const { return _picker; }
    // The session's measurements (Measurements), as this bar shows them.
    static bool hasMeasurement(int channel);
    // The positions measured of output `channel`; empty for none.
    static const std::vector<tuning::Measurement> &measurements(int channel);
    static tuning::Smoothing smoothing();
    void setSmoothing(tuning::Smoothing smoothing);
    QComboBox *smoothingBox() const { return _smoothingBox; }
    // What "自动EQ…" does.
    void setAutoEqAction(std::function<void()> action) { _autoEqAction = std::move(action); }

    void importEq();
    void exportEq();
    // Takes every file picked, or none when one of them cannot be read.
    void loadMeasurement();
    void clearMeasurement();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Sets the bar's own texts in the language the program speaks; the smoothing chosen stays.
    void _retranslate();
    // The shown output's measurement, on the curve.
    void _showMeasurement();
    void _tell(const QString &text);
    // A file the user picks, as its name and text; nothing when cancelled or unreadable
    // (said with `unreadable`, the file's name for its %1, e.g. "不能导入 %1：无法打开文件").
    std::optional<std::pair<QString, std::string>> _openText(const QString &title,
                                                             const QString &unreadable);
    // The files the user picks (one or several); nothing when cancelled.
    std::optional<QStringList> _pickSeveral(const QString &title);

    EqualizerCurve *_curve;
    std::function<std::vector<int>()> _targets;
    // The buttons and the source text each shows.
    std::vector<std::pair<ClickButton *, const char *>> _buttons;
    ClickButton *_clear = nullptr;
    QComboBox *_smoothingBox = nullptr;
    FilePicker _picker = FilePicker::nativeDialogs();
    std::function<void()> _autoEqAction;
    int _shownChannel = -1;
};

} // namespace quorin
