#pragma once

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <functional>

class QObject;
class QWidget;

namespace quorin {

class ModalDialog;

namespace home {

// The texts of this part of the home page: the "写入DSP" question and its toasts.
struct UnsavedChanges {
    Q_DECLARE_TR_FUNCTIONS(quorin::home::UnsavedChanges)
};

// What would follow a question about work not yet kept, in the words its sentence takes
// ("断开前要先写入模式1吗？"): ActionName::tr("断开"), ActionName::tr("关闭"), ….
struct ActionName {
    Q_DECLARE_TR_FUNCTIONS(quorin::home::ActionName)
};

// Stores the working parameters in mode `mode` (0..5), in the store and in the amplifier.
void writeWorkingModeTo(int mode);

// Runs `then` once every frame queued so far has left for the amplifier (at once without a
// link), or after `longest` when they have not by then, so that a disconnection or the end of
// the program does not cut them off. `then` runs once, from the event loop, and not at all
// once `context` is gone.
void afterFramesSent(QObject *context, std::function<void()> then,
                     std::chrono::milliseconds longest = std::chrono::seconds(5));

// Ends a solo (Solo::end), so that every output gets its mute back, and runs `then` once those
// mute frames have left for the amplifier (afterFramesSent): what comes next (a disconnection,
// the end of the program) must not leave the amplifier with one output sounding. At once when
// no output is soloed.
void afterSoloEnded(QObject *context, std::function<void()> then);

// "写入DSP": asks for the mode to store the working parameters in, stores them there and tells
// whether they reached the amplifier. The question opens where `home`'s dialogs open.
void saveToMode(QWidget *home);

// When the working parameters hold changes not yet written to the selected mode, asks whether
// to write them there first (before `action`, an ActionName), discard them or cancel (a
// dismissed question cancels) and returns the question; otherwise runs `proceed` at once and
// returns nullptr. `proceed` runs unless the user cancels, after the written mode has left for the
// amplifier; not once `home` is gone.
ModalDialog *confirmUnsavedChanges(QWidget *home, const QString &action,
                                   std::function<void()> proceed);

} // namespace home
} // namespace quorin
