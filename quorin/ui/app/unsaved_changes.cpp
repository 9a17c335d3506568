/*
 * Stores the working parameters in a mode and holds back whatever comes next until the frames for
 * it have had time to leave. The two dialogs share one path: an answer calls writeWorkingModeTo,
 * then afterFramesSent waits, then a toast or the caller's step runs. Both the answer and the end
 * of the wait may come long after the call, so the callbacks follow the home widget through a
 * QPointer and give up once it is gone.
 */
#include "quorin/ui/app/unsaved_changes.h"

#include "quorin/core/models/effect.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/protocol/message/save_message.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/mode_selector.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/modal_dialog.h"
#include "quorin/ui/shared/style.h"
#include "quorin/ui/shared/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <utility>

namespace quorin::home {

// Does not look at the link: the store takes the mode either way, and saveToMode checks
// `connected` afterwards to choose what it tells.
void writeWorkingModeTo(int mode)
{
    Effect::saveTo(mode);
    SaveMessage(mode).send();
}

void afterFramesSent(QObject *context, std::function<void()> then,
                     std::chrono::milliseconds longest)
{
    // Whichever comes first runs `then`: the transport's word that its queue is empty, or the
    // upper bound, for an amplifier that takes no more pieces while the link stays up.
    auto waiting = std::make_shared<std::function<void()>>(std::move(then));
    auto *bound = new QTimer(context);
    bound->setSingleShot(true);
    // The timer and the transport each hold a copy of this; the shared function behind `waiting`
    // is how one copy learns that the other has already run.
    const auto finish = [waiting, bound = QPointer<QTimer>(bound)] {
        if (bound) {
            bound->stop();
            bound->deleteLater();
        }
        // The shared function is emptied before it is called, so a second finish, even one started
        // from inside `then`, finds nothing to run.
        if (const auto run = std::exchange(*waiting, nullptr))
            run();
    };
    QObject::connect(bound, &QTimer::timeout, context, finish);
    bound->start(longest);
    // The transport may tell while it handles a lost link, before the screens heard of it:
    // `then` runs in a later turn of the loop, and the timer and the queued call go with
    // `context`.
    BluetoothLECommunicator::instance().whenDrained([context = QPointer<QObject>(context), finish] {
        if (context)
            QMetaObject::invokeMethod(context.data(), finish, Qt::QueuedConnection);
    });
}

void afterSoloEnded(QObject *context, std::function<void()> then)
{
    // With no solo there is nothing to wait for, and `then` runs inside this call, not from the
    // event loop.
    if (!Solo::active()) {
        then();
        return;
    }
    // Must come before the wait, so that the frames it queues are among those waited for.
    Solo::end();
    afterFramesSent(context, std::move(then));
}

void saveToMode(QWidget *home)
{
    auto *dialog = new ModalDialog(ModalDialog::hostOf(home), QSize(300, 150));
    dialog->addTitle(UnsavedChanges::tr("选择模式："));
    // Odd modes stand in the upper row and even ones below. The labels count from 1 and the result
    // from 0: the third mode's button closes the dialog with 2.
    for (const auto &row : {std::array{1, 3, 5}, std::array{2, 4, 6}}) {
        auto *line = new QHBoxLayout;
        for (const int mode : row) {
            line->addWidget(makeClickButton(
                modeName(mode - 1), [dialog, mode] { dialog->done(mode - 1); }, dialog->panel()));
        }
        dialog->content()->addLayout(line);
    }
    dialog->open([self = QPointer<QWidget>(home)](ModalDialog::Result result) {
        // Result 0 is the first mode, so a dismissed dialog is told by the empty result, not by
        // its value.
        if (!result || !self)
            return;
        const int mode = *result;
        writeWorkingModeTo(mode);
        const QString name = modeName(mode);
        if (!DataCenter::instance().connected) {
            showToast(UnsavedChanges::tr("%1已保存，未连接放大器，没有写入DSP").arg(name));
            return;
        }
        // The link is looked at again after the wait, since it may have dropped in those seconds
        // and the mode then counts as not written.
        afterFramesSent(self, [name] {
            showToast(DataCenter::instance().connected
                          ? UnsavedChanges::tr("已写入%1").arg(name)
                          : UnsavedChanges::tr("连接已断开，%1没有写入DSP").arg(name));
        });
    });
}

ModalDialog *confirmUnsavedChanges(QWidget *home, const QString &action,
                                   std::function<void()> proceed)
{
    const auto &store = DataCenter::instance();
    if (!store.hasUnsavedChanges()) {
        proceed();
        return nullptr;
    }
    // Taken before the question opens, so the answer writes the mode the question named even if
    // the selection changes meanwhile.
    const int mode = store.effect;
    const QString name = modeName(mode);
    auto *dialog = new MessageDialog(
        ModalDialog::hostOf(home),
        UnsavedChanges::tr("%1有尚未写入DSP的修改。\n%2前要先写入%1吗？").arg(name, action),
        {UnsavedChanges::tr("写入%1").arg(name), UnsavedChanges::tr("放弃修改"),
         UnsavedChanges::tr("取消")},
        QSize(400, 150));
    dialog->setObjectName("unsavedChangesDialog");
    QPointer<QWidget> self(home);
    dialog->open([self, mode, proceed = std::move(proceed)](ModalDialog::Result result) {
        if (!self)
            return;
        // The answers follow the order of the buttons: 0 writes and waits, 1 goes straight on and
        // leaves the store as it is, and cancelling or dismissing matches neither, so `proceed` is
        // dropped.
        if (result == 0) {
            writeWorkingModeTo(mode);
            afterFramesSent(self, proceed);
        } else if (result == 1) {
            proceed();
        }
    });
    return dialog;
}

} // namespace quorin::home
