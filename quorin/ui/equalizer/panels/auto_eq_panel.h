#pragma once

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/session/panel_settings.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/equalizer/panels/panel_texts.h"
#include "quorin/ui/shared/background_run.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QAbstractButton;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;

namespace quorin {

class CheckButton;
class ClickButton;
class EqualizerCurve;
class TuningFileBar;

// The automatic equalizer of the equalizer page, for the selected output and, while linked,
// its partner (each fitted to its own measurements): the target (a house curve from a few
// values, or a target file), the match range, the limits, the number of bands and where the
// fit starts. "计算" fits in the background and previews the result on the graph (target,
// before, after) with the RMS error before and after; a change of a value, a measurement or
// the bands while a preview shows fits again. "应用" writes the proposed bands as one step of
// the edit history and closes the panel; "取消" closes it and leaves everything as it was.
// While open the panel takes the place of `replaced` (the band rows), so the graph stays in
// view; "自动EQ…" on `files` opens it. The target and the limits it last fitted with (or were
// typed valid) are the session's, in PanelSettings; the measurements are Measurements'.
class AutoEqPanel : public QWidget {
    Q_OBJECT

public:
    AutoEqPanel(EqualizerCurve *curve, TuningFileBar *files,
                std::function<std::vector<int>()> targets, QWidget *replaced,
                QWidget *parent = nullptr);
    ~AutoEqPanel() override;

    void open();
    void compute();
    void apply();
    void cancel();
    // Reads a target file the user picks; a file that cannot be taken leaves the target as it
    // was.
    void loadTarget();
    void useHouseCurve();

    bool isComputing() const { return _running.has_value(); }
    bool hasProposal() const { return _proposal.has_value(); }
    // "偏差 4.8 dB → 1.2 dB" with a proposal, "计算中…" while fitting, empty otherwise.
    QString resultText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    // What a fit was asked for, to tell whether its result still fits what the page shows.
    struct Job {
        std::vector<int> channels;
        std::vector<BandList> bands;
        std::vector<CrossOverModel> crossOvers;
        autoeq::Limits limits;
        // The bands the amplifier had for each output, and how many of them it let play: a
        // fit is for the amplifier it was made against (connecting may bring another).
        std::vector<std::vector<int>> freeBands;
        std::vector<int> usableCounts;
    };
    using Outcomes = std::vector<std::variant<autoeq::Result, autoeq::Problem>>;
    struct Proposal {
        Job job;
        std::vector<autoeq::Result> results;
    };

    // The deviations before and after of the proposal shown, output by output.
    QString _deviationsText() const;
    // Whether applying `proposal` ends the link of the pair it is for.
    static bool _unlinks(const Proposal &proposal);
    // Whether a fit of `proposal` comes closer to the target than the bands now.
    static bool _changesAnything(const Proposal &proposal);
    QWidget *_buildTargetRow();
    QWidget *_buildLimitsRow();
    QWidget *_buildActionRow();
    // A field named `name` (a source text of the panel, translated where it is shown) that
    // shows `value`, and `hint` (the default) when empty.
    QLineEdit *_field(const char *name, double hint, double value, QWidget *parent);
    // Sets the panel's texts in the language the program speaks, the result shown included.
    void _retranslate();
    // Fits again when the user asked for a fit and something it depends on changed.
    void _inputsChanged();
    void _measurementsChanged();
    // Whether every output of `channels` was measured; tells the user which were not.
    bool _allMeasured(const std::vector<int> &channels);
    // The settings the fields hold now, for a fit of `channels`, with what is wrong in them.
    AutoEqSettings _typedSettings(const std::vector<int> &channels, QStringList &problems) const;
    // Keeps what the fields hold in PanelSettings, when all of it is valid.
    void _keepTyped();
    void _startFit(const std::vector<int> &channels, const AutoEqSettings &settings);
    // No fit is wanted any more: a running one's result is dropped, a queued one skipped.
    void _stopRunning();
    // Whether `job` was asked for what the page shows now (outputs, bands, crossovers).
    bool _stillCurrent(const Job &job) const;
    void _finished(const Job &job, const Outcomes &outcomes);
    void _dropProposal();
    void _refreshTitle();
    void _refreshTarget();
    // "计算中…" while fitting, the deviations of a proposal, or nothing.
    void _refreshStatus();
    void _tell(const QString &text);

    EqualizerCurve *_curve;
    TuningFileBar *_files;
    std::function<std::vector<int>()> _targets;
    QWidget *_replaced;

    // The fixed words and the source text each shows.
    PanelTexts _texts{staticMetaObject.className()};
    std::vector<std::pair<QLineEdit *, const char *>> _fieldNames;
    QLabel *_title = nullptr;
    QLabel *_status = nullptr;
    CheckButton *_houseButton = nullptr;
    QLabel *_targetName = nullptr;
    QLineEdit *_shelf = nullptr;
    QLineEdit *_shelfCorner = nullptr;
    QLineEdit *_tilt = nullptr;
    QLineEdit *_tiltCorner = nullptr;
    QLineEdit *_low = nullptr;
    QLineEdit *_high = nullptr;
    QLineEdit *_maxBoost = nullptr;
    QLineEdit *_maxTotalBoost = nullptr;
    QLineEdit *_minQ = nullptr;
    QLineEdit *_maxQ = nullptr;
    QLineEdit *_bands = nullptr;
    QComboBox *_start = nullptr;
    ClickButton *_apply = nullptr;

    // The fit running now, the latest asked for; the result of an earlier one is dropped.
    std::optional<Job> _running;
    BackgroundJob<Outcomes> _fit{this};
    std::optional<Proposal> _proposal;
    ChangeNotifier::ListenerId _measurementsListener = 0;
    // A value typed since the last fit.
    bool _edited = false;
};

} // namespace quorin
