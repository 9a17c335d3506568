#pragma once

#include "quorin/controls/stepping.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace quorin {

class CheckButton;
class EqualizerCurve;
class TuningFileBar;

namespace detail {
class DigitField;
class FieldFrame;
} // namespace detail

namespace gain {
class TuningDigitBox;
} // namespace gain

// How an entry box of the equalizer page reads, limits and shows its value.
struct EqualizerBoxKind {
    double min = 0;
    double max = 0;
    double step = 1;          // wheel and arrow keys
    int digits = 0;           // decimals shown
    bool snapsToStep = false; // typed values go to the nearest step
    double resolution = 1;    // 100: a change below hundredths is none
    bool signedNumbers = false;
    bool digitsOnly = true; // otherwise digits and points
    QString unit;
    bool unitInside = false; // otherwise below the field
    QSize size;

    static EqualizerBoxKind gain();      // -30..10 dB, steps of 0.25
    static EqualizerBoxKind frequency(); // 20..20000 Hz
    static EqualizerBoxKind qValue();    // 0.1..10, shown in tenths
    static EqualizerBoxKind filter();    // crossover corner, 20..20000 Hz

    // The typed text as a value in range, or nothing when it is no number
    // (an empty text counts as 0).
    std::optional<double> normalise(const QString &text) const;
    QString format(double value) const;
    bool differs(double a, double b) const;
};

// A band or crossover entry box: typed text is normalised on Enter or
// when the field loses the focus, and a real change reported; wheel and
// arrow keys step. setValue never reports.
class EqualizerBox : public QWidget {
public:
    EqualizerBox(EqualizerBoxKind kind, double value, bool enabled,
                 std::function<void(double)> onChanged, QWidget *parent = nullptr);
    ~EqualizerBox() override;

    void setValue(double value);
    double value() const { return _value; }
    void setBoxEnabled(bool enabled);
    detail::DigitField *field() const { return _field; }

    QSize sizeHint() const override;

private:
    void _commit();
    void _arrow(int direction);
    void _wheel(bool up);
    // The box's range and grid: value ± step for the arrow keys (within the range) and the
    // wheel (clamped into it).
    SteppedRange _range() const;
    void _report(double value);

    EqualizerBoxKind _kind;
    double _value;
    bool _enabled = true;
    std::function<void(double)> _onChanged;
    detail::FieldFrame *_frame = nullptr;
    detail::DigitField *_field = nullptr;
};

// The equalizer tab: for the output selected in its channel strip, the 36
// bands (gain, frequency, Q), the crossover and the response graph, plus
// the output volumes and mutes. It watches Volume, Mute, Equalizer and
// CrossOver; the response model follows the store through the curve, and
// at once after the page's own changes and a switch of output.
class EqualizerPage : public QWidget {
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

private:
    QWidget *_buildStrip();
    QWidget *_buildPart(int channel);
    QWidget *_buildBands();
    QWidget *_buildCrossOver();
    QWidget *_buildFilterGroup(const QString &title, bool high);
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
    std::array<QPushButton *, 12> _tiles{};
    std::array<gain::TuningDigitBox *, 12> _volumes{};
    std::array<QPushButton *, 12> _mutes{};
    std::array<QIcon, 2> _speakerIcons; // sounding, muted
    std::array<EqualizerBox *, 36> _gainBoxes{};
    std::array<EqualizerBox *, 36> _frequencyBoxes{};
    std::array<EqualizerBox *, 36> _qValueBoxes{};
    EqualizerBox *_highPassBox = nullptr;
    EqualizerBox *_lowPassBox = nullptr;
    QComboBox *_highSlope = nullptr;
    QComboBox *_lowSlope = nullptr;
    TuningFileBar *_fileBar = nullptr;
};

} // namespace quorin
