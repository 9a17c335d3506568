#pragma once

#include <QAbstractButton>
#include <functional>

// A command button: white text (13 px) centred on the stretched picture of a button, 32 high.
namespace quorin {

class ClickButton : public QAbstractButton {
public:
    // Without an action the button looks the same and ignores taps.
    explicit ClickButton(const QString &text, std::function<void()> action = {},
                         QWidget *parent = nullptr);

    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(_action); }
    // A dot in the accent colour at the top right corner: something waits
    // for this command (changes not yet written, say).
    void setMarked(bool marked);
    bool isMarked() const { return _marked; }

    QSize sizeHint() const override;

    // The face of the button over an area of the given size; a disabled
    // button's text is grey.
    static void paint(QPainter &painter, QSizeF size, const QString &text, bool enabled = true);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _tap();

    std::function<void()> _action;
    bool _marked = false;
};

} // namespace quorin
