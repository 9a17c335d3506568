#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quorin {

// A dialog inside the application's window: a panel of a fixed size in the
// centre over a dimming barrier that covers the window and takes all input
// meant for what lies below. It closes through its own buttons with a
// result, or, when the barrier is dismissible, by a click outside the panel
// without one. `onClosed` runs once, after the dialog has closed, from the
// event loop; the dialog deletes itself.
class ModalDialog : public QWidget {
    Q_OBJECT

public:
    using Result = std::optional<int>;

    ModalDialog(QWidget *window, QSize size, bool barrierDismissible = true);
    ~ModalDialog() override;

    void open(std::function<void(Result)> onClosed = {});
    void done(Result result);
    bool isClosing() const { return _closing; }
    QWidget *panel() const { return _panel; }
    QVBoxLayout *content() const { return _content; }
    // The dialogs open on the window now, topmost first.
    static QList<ModalDialog *> openDialogs(QWidget *window);

    // Where the dialogs of `widget` open: the application's root view (so
    // that toasts stay above them), or its window when there is none.
    static QWidget *hostOf(QWidget *widget);

    // A title line of the dialog's standard look (a dialog that follows a change of language
    // sets its text again).
    QLabel *addTitle(const QString &text);
    // The widget that has the keyboard focus when the dialog opens (the
    // dialog itself when none is set, so that Escape reaches it).
    void setInitialFocus(QWidget *widget) { _initialFocus = widget; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Runs when the dialog closes, before onClosed (unsubscribe here).
    virtual void closing() {}

private:
    QWidget *_panel = nullptr;
    QVBoxLayout *_content = nullptr;
    bool _barrierDismissible = true;
    bool _closing = false;
    std::function<void(Result)> _onClosed;
    QWidget *_initialFocus = nullptr;
};

} // namespace quorin
