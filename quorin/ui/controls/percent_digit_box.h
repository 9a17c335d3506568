#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace quorin::detail {
class DigitField;
class FieldFrame;
class StepButton;
} // namespace quorin::detail

// The mix percentage of a routing card: minus, a small black box with the number and "%",
// plus; 68 × 18 in all.
namespace quorin::percent {

class TuningDigitBox : public QWidget {
public:
    // value: percent, 0..100. onChanged receives the percentage the user asks for (0..100); a
    // larger typed number is taken as 100. A disabled box shows its number grey and takes no
    // input.
    TuningDigitBox(int value, std::function<void(int)> onChanged, bool enabled = true,
                   QWidget *parent = nullptr);
    ~TuningDigitBox() override;

    // Shows a value read from the store; replaces any typed text and never reports.
    void setValue(int value);
    int value() const { return _value; }

private:
    void _report(int value);
    void _arrow(int direction);
    void _button(int direction);
    void _reportTyped();

    int _value = 0;
    std::function<void(int)> _onChanged;
    detail::StepButton *_minus = nullptr;
    detail::StepButton *_plus = nullptr;
    detail::FieldFrame *_box = nullptr;
    detail::DigitField *_field = nullptr;
    QLabel *_percent = nullptr;
};

} // namespace quorin::percent
