#pragma once

#include "quorin/ui/shared/modal_dialog.h"

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

namespace quorin {

// Shows the progress of the amplifier's parameter image; closes with 1 when
// all of it has arrived, and without a result when the link drops. After a
// connection (`afterReset` false) it closes at once when the store is
// already loaded, and only a factory reset's dialog closes by a click
// outside it.
class InitDialog : public ModalDialog {
    Q_OBJECT

public:
    InitDialog(QWidget *window, bool afterReset);
    ~InitDialog() override;

    QProgressBar *progressBar() const { return _bar; }

protected:
    void changeEvent(QEvent *event) override;
    void closing() override;

private:
    void _refresh();

    QLabel *_title = nullptr;
    QProgressBar *_bar = nullptr;
};

// Sends the loaded store to the amplifier slice by slice, each after the
// acknowledgement of the one before, and closes with 1 after the seventh
// acknowledgement. It ends with 0 when the link drops or no acknowledgement
// comes for 10 seconds, and then, as after a click outside it, tells in a
// message which modes the amplifier received ("导入失败：放大器只收到了模式1–3").
class ImportDialog : public ModalDialog {
    Q_OBJECT

public:
    static constexpr int acknowledgementTimeout = 10000; // ms

    explicit ImportDialog(QWidget *window);
    ~ImportDialog() override;

    double progress() const { return _slice / 7.0; }
    QProgressBar *progressBar() const { return _bar; }

    // Who tells the user about an import that ended early, with the words that say what the
    // amplifier holds; without a handler the dialog tells it in a message of its own.
    void onEndedEarly(std::function<void(const QString &what)> handler)
    {
        _endedEarly = std::move(handler);
    }

protected:
    void changeEvent(QEvent *event) override;
    void closing() override;

private:
    void _handleAcknowledgement();
    void _fail();
    void _tell(const QString &text);

    std::function<void(const QString &)> _endedEarly;

    int _slice = 0;
    bool _ended = false; // by the last acknowledgement or a failure
    QLabel *_title = nullptr;
    QProgressBar *_bar = nullptr;
    QTimer *_timeout = nullptr;
};

} // namespace quorin
