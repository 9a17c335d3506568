#pragma once

#include <QWidget>

class QBoxLayout;
class QEvent;
class QResizeEvent;

namespace quorin {

// The crossover and the file buttons side by side, or the file buttons below, at the right,
// in a window too narrow for both in one row (the same 80 pixels hold two rows).
class TwoPartBar : public QWidget {
public:
    TwoPartBar(QWidget *left, QWidget *right, QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A part's words changed width (another language, say): once the layouts below have taken
    // it in, the parts are arranged again before the bar lays them out.
    bool event(QEvent *event) override;

private:
    void _arrange();

    static constexpr int spacing = 40;
    QWidget *_left;
    QWidget *_right;
    QBoxLayout *_layout;
};

} // namespace quorin
