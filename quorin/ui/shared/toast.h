#pragma once

#include <QString>
#include <QWidget>

namespace quorin {

// Short messages over the whole window: white text of size 15 on a dark
// translucent box in the centre, shown for 2300 ms with a 250 ms fade in and
// out. New toasts do not dismiss those already shown; toasts take no pointer
// input and follow the window's size.
class ToastOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int duration = 2300;
    static constexpr int fade = 250;

    explicit ToastOverlay(QWidget *window);
    ~ToastOverlay() override;

    // The texts being shown, oldest first.
    QStringList texts() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void showToast(const QString &text);
    void _add(const QString &text);
    void _layout();
};

// Shows `text` as a toast on the application's window (only logs it when
// there is no window).
void showToast(const QString &text);

} // namespace quorin
