#pragma once

#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/session/sum_responses.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/panel_texts.h"
#include "quorin/ui/shared/background_run.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QEvent;
class QLabel;
class QLineEdit;

namespace quorin {

class CheckButton;
class ClickButton;

// What the listener hears on the equalizer page, from exactly the settings the amplifier
// plays (equalizer, crossover, volume, delay, polarity) and each speaker's measurement where
// one is loaded (its first position, at the level it was measured):
// - "全部输出" draws every output's predicted response on the graph in its own colour;
// - "合成…" opens this panel in place of `replaced` (the band rows): the outputs ticked form
//   a group whose complex sum the graph draws with the sum of their magnitudes, and the mean
//   "合成损失" (the gap between the two, in dB) over the alignment range; groups are kept for
//   the session in SumGroups ("新组" starts another), and selecting an output of one brings it
//   back;
// - "自动对齐" searches delays and polarities for the fullest sum over the range (by default
//   the crossover region between the group's outputs), in the background, and shows the sum
//   before and after; "应用" sends only the delays and polarities that change, as one step of
//   the edit history.
// A measurement without a phase column has its phase estimated from its magnitude; the panel
// and the graph say so wherever a sum uses one. The overlay switch and the alignment range are
// the session's, in PanelSettings.
class AcousticSumPanel : public QWidget {
    Q_OBJECT

public:
    AcousticSumPanel(EqualizerCurve *curve, QWidget *replaced, QWidget *parent = nullptr);
    ~AcousticSumPanel() override;

    // "全部输出" and "合成…", for the page to place.
    CheckButton *overlaySwitch() const { return _overlaySwitch; }
    QWidget *openButton() const { return _openButton; }

    void setOverlayShown(bool shown);
    bool overlayShown() const;
    void open();
    void close();
    // Runs before the panel opens (the page closes the other panel in the band rows' place).
    void setOnOpen(std::function<void()> onOpen) { _onOpen = std::move(onOpen); }
    // Starts another group with the selected output; the one shown before is kept.
    void newGroup();
    // Adds output `channel` to the group shown (taking it out of any other) or takes it out.
    void setMember(int channel, bool member);
    // The group shown, in output order; empty before one was formed.
    std::vector<int> group() const;
    CheckButton *memberButton(int channel) const { return _members.at(channel); }

    void align();
    void apply();
    // Brings the graph and the panel in line with the store (also after it was replaced); a
    // search or proposal made for other settings goes.
    void settingsChanged();
    bool isAligning() const { return _running.has_value(); }
    bool hasProposal() const { return _proposal.has_value(); }
    // "合成损失 2.3 dB（1000–4000 Hz）" for a group of two or more, a hint otherwise.
    QString lossText() const;
    // "合成损失 6.1 dB → 0.2 dB：…" with a proposal, "计算中…" while aligning.
    QString resultText() const;
    bool phaseEstimated() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Job {
        std::vector<int> group;
        std::vector<SoundingSettings> settings;
        std::uint64_t measurements = 0;
        std::pair<double, double> range;
    };
    struct Proposal {
        Job job;
        acoustic::Alignment alignment;
    };

    QWidget *_buildGroupRow();
    QWidget *_buildRangeRow();
    QWidget *_buildActionRow();
    // A label or a button of fixed words (a source text of the panel).
    QAbstractButton *_button(const char *text, std::function<void()> action, QWidget *parent);
    // Sets the panel's texts in the language the program speaks, the loss and a proposal
    // shown included.
    void _retranslate();
    // "计算中…" while aligning, the proposal, or nothing.
    void _refreshStatus();
    // Output `channel`'s response with its speaker's, recomputed only when its settings or
    // measurements changed.
    const acoustic::Response &_responseOf(int channel);
    void _measurementsChanged();
    // Keeps the alignment range typed in PanelSettings (each end that is a number or empty).
    void _keepTypedRange();
    // The alignment range typed, or the group's crossover region for empty fields; nothing
    // (and a message) when a field is not a valid frequency.
    std::optional<std::pair<double, double>> _typedRange(QString *problem) const;
    std::pair<double, double> _defaultRange() const;
    bool _stillCurrent(const Job &job) const;
    // Why the responses of `request` cannot be aligned over its range: some are not known
    // over all of it; nothing when they are.
    static std::optional<QString> _coverageProblem(const acoustic::AlignmentRequest &request);
    void _finished(const Job &job, const acoustic::Alignment &alignment);
    void _stopRunning();
    void _dropProposal();
    void _selectionChanged();
    void _refresh();
    // The members ticked and the default range as hints.
    void _refreshMembers(const std::vector<int> &members, std::pair<double, double> region);
    // The summed group on `overlay` and its loss in the panel.
    void _showSum(const std::vector<int> &members, std::pair<double, double> region,
                  EqualizerCurve::Overlay &overlay);
    // The sum a proposal would give: each output moved by its change of delay and polarity.
    std::vector<double> _proposedSum(const std::vector<acoustic::Response> &responses) const;
    void _tell(const QString &text);

    EqualizerCurve *_curve;
    QWidget *_replaced;
    std::function<void()> _onOpen;
    // The fixed words and the source text each shows.
    PanelTexts _texts{staticMetaObject.className()};
    CheckButton *_overlaySwitch = nullptr;
    QWidget *_openButton = nullptr;
    std::array<CheckButton *, channelCount> _members{};
    QLabel *_estimated = nullptr;
    QLineEdit *_low = nullptr;
    QLineEdit *_high = nullptr;
    QLabel *_loss = nullptr;
    QLabel *_status = nullptr;
    ClickButton *_apply = nullptr;

    int _selected = -1;

    SumResponses _responses;
    std::optional<Job> _running;
    BackgroundJob<acoustic::Alignment> _search{this};
    std::optional<Proposal> _proposal;
    ChangeNotifier::ListenerId _measurementsListener = 0;
};

} // namespace quorin
