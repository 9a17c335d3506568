#pragma once

#include "quorin/ui/controls/stepping.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorin {

namespace detail {
class DigitField;
class FieldFrame;
} // namespace detail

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

} // namespace quorin
