#pragma once

#include <QAbstractButton>
#include <functional>

// The round on/off switch: a raised circle, green with "开" when on, grey with "关" when off
// (in the language the program speaks, also after a change of language).
namespace quorin {

class RoundedCheckButton : public QAbstractButton {
public:
    // size: diameter in pixels (60 on every page). onChanged receives !value on a press.
    RoundedCheckButton(bool value, double size, std::function<void(bool)> onChanged,
                       QWidget *parent = nullptr);

    // Shows a state read from the store; never reports.
    void setValue(bool value);
    bool value() const { return _value; }

    QSize sizeHint() const override;

    static constexpr QColor onColor{76, 175, 80};
    static constexpr QColor offColor{158, 158, 158};
    // The button over a square area of the given size.
    static void paint(QPainter &painter, QSizeF size, bool value, bool down);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _onPressed();

    bool _value;
    int _size;
    std::function<void(bool)> _onChanged;
};

} // namespace quorin
