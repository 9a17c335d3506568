#pragma once

#include "quorin/ui/controls/equalizer_box.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QComboBox;
class QEvent;
class QLabel;
class QPushButton;

namespace quorin {

class AcousticSumPanel;
class AutoEqPanel;
class CheckButton;
class EqualizerCurve;
class TuningFileBar;

namespace gain {
class TuningDigitBox;
} // namespace gain

// The equalizer tab: for the output selected in its channel strip, the 36
// bands (gain, frequency, Q), the crossover and the response graph, plus
// the output volumes, mutes and solo toggles. It watches Volume, Mute, Solo,
// Equalizer and CrossOver; the response model follows the store through the curve, and
// at once after the page's own changes and a switch of output.
class EqualizerPage : public QWidget {
    Q_OBJECT

public:
    explicit EqualizerPage(QWidget *parent = nullptr);
    ~EqualizerPage() override;

    // The selected output, and its partner while linked.
    static std::vector<int> channels();

    // The drag rule of the graph: gain stepped to 0.25 dB and limited to
    // -30..10, frequency limited to 20..20000 Hz, sent only when final.
    static void applyDrag(int band, double gain, std::int64_t frequency, bool final);

    EqualizerCurve *curve() const { return _curve; }
    EqualizerBox *gainBox(int band) const { return _gainBoxes.at(band); }
    EqualizerBox *frequencyBox(int band) const { return _frequencyBoxes.at(band); }
    EqualizerBox *qValueBox(int band) const { return _qValueBoxes.at(band); }
    EqualizerBox *highPassBox() const { return _highPassBox; }
    EqualizerBox *lowPassBox() const { return _lowPassBox; }
    QComboBox *highSlopeBox() const { return _highSlope; }
    QComboBox *lowSlopeBox() const { return _lowSlope; }
    TuningFileBar *fileBar() const { return _fileBar; }
    AutoEqPanel *autoEqPanel() const { return _autoEq; }
    AcousticSumPanel *sumPanel() const { return _sum; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *_buildStrip();
    // "全部输出" and "合成…" in the graph's top margin.
    void _placeGraphTools();
    // The refreshes of the parts of the page, each when the store's part it shows changes.
    void _watchStore();
    QWidget *_buildPart(int channel);
    QWidget *_buildBands();
    QWidget *_buildCrossOver();
    // `title` is a source text of this page, translated where it is shown.
    QWidget *_buildFilterGroup(const char *title, bool high);
    // Sets the page's own texts in the language the program speaks.
    void _retranslate();
    void _selectChannel(int channel);
    void _toggleLink();
    // Links the selected output's pair; when its outputs differ, after asking which one to
    // copy to the other.
    void _linkPair();
    // Takes the link off a pair whose outputs came to differ.
    void _unlinkPairThatDiffers();
    void _refreshAll();
    void _openReset();
    void _refreshStrip();
    void _refreshVolumes();
    void _refreshMutes();
    void _refreshBands();
    void _refreshCrossOver();

    EqualizerCurve *_curve = nullptr;
    CheckButton *_link = nullptr;
    QAbstractButton *_volumeButton = nullptr;
    QAbstractButton *_resetButton = nullptr;
    // Fixed labels and the source text each shows.
    std::vector<std::pair<QLabel *, const char *>> _labels;
    std::array<QPushButton *, 12> _tiles{};
    std::array<gain::TuningDigitBox *, 12> _volumes{};
    std::array<QPushButton *, 12> _mutes{};
    std::array<CheckButton *, 12> _solos{};
    std::array<QIcon, 2> _speakerIcons; // sounding, muted
    std::array<EqualizerBox *, 36> _gainBoxes{};
    std::array<EqualizerBox *, 36> _frequencyBoxes{};
    std::array<EqualizerBox *, 36> _qValueBoxes{};
    EqualizerBox *_highPassBox = nullptr;
    EqualizerBox *_lowPassBox = nullptr;
    QComboBox *_highSlope = nullptr;
    QComboBox *_lowSlope = nullptr;
    TuningFileBar *_fileBar = nullptr;
    AutoEqPanel *_autoEq = nullptr;
    AcousticSumPanel *_sum = nullptr;
};

} // namespace quorin
