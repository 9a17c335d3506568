#pragma once

#include <QAbstractButton>
#include <functional>

class QPainter;

namespace quorin {

// A white arrow pointing up: a head 12 wide and 10 high at the top, a shaft 2 wide below it.
class ArrowPainter {
public:
    static void paint(QPainter &painter, QSizeF size);
};

// The arrow from a drop area up to its output card: 50 wide, 50 high unless the layout
// stretches it.
class ArrowCheckButton : public QAbstractButton {
public:
    // A tap calls onChanged(true).
    explicit ArrowCheckButton(std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _tap();

    std::function<void(bool)> _onChanged;
};

} // namespace quorin
