#include "quorin/ui/shared/progress_dialogs.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/core/models/device.h"
#include "quorin/core/models/frequency_mix.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/toast.h"

#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quorin {
namespace {

namespace bus = broadcast_receiver;

QProgressBar *makeProgressBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet("QProgressBar { background: #444; border: none; border-radius: 4px; }"
                       " QProgressBar::chunk { background: #f5795e; border-radius: 4px; }");
    return bar;
}

// A share above 1.0 shows a full bar.
int barValue(double share)
{
    return static_cast<int>(std::clamp(share, 0.0, 1.0) * 1000);
}

// What the amplifier holds after an import that ended early: slices 0 to 5
// carry modes 1 to 6, slices 6 and 7 the global settings, and each slice is
// sent only after the one before was acknowledged.
QString heldAfterImport(int acknowledgedSlices)
{
    if (acknowledgedSlices <= 0)
        return ImportDialog::tr("放大器没有收到任何数据");
    if (acknowledgedSlices == 1)
        return ImportDialog::tr("放大器只收到了模式1");
    if (acknowledgedSlices < modeCount)
        return ImportDialog::tr("放大器只收到了模式1–%1").arg(acknowledgedSlices);
    return ImportDialog::tr("放大器收到了模式1–6，没有收到全局设置");
}

} // namespace

InitDialog::InitDialog(QWidget *window, bool afterReset)
    : ModalDialog(window, QSize(300, 100), afterReset)
{
    _title = addTitle(tr("正在初始化"));
    _bar = makeProgressBar(panel());
    content()->addWidget(_bar);
    content()->addStretch();

    auto &store = DataCenter::instance();
    const bool alreadyLoaded = store.inited && !afterReset;
    store.initProgress = 0.0;
    QPointer<InitDialog> self(this);
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicInitFinished, [self](int) {
        if (self)
            self->done(1);
    });
    auto *watch = new NotifierWatch(this, [this] { _refresh(); });
    watch->watch(Device::instance());
    _refresh();
    // The image may have arrived before this dialog opened; a dialog that
    // waits for it then would wait for ever.
    if (alreadyLoaded)
        QMetaObject::invokeMethod(
            this, [this] { done(1); }, Qt::QueuedConnection);
}

InitDialog::~InitDialog() = default;

void InitDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _title->setText(tr("正在初始化"));
    ModalDialog::changeEvent(event);
}

void InitDialog::_refresh()
{
    const auto &store = DataCenter::instance();
    _bar->setValue(barValue(store.initProgress));
    if (!store.connected && !isClosing()) {
        engine::log("InitDialog: the link dropped");
        showToast(tr("连接已断开，参数没有载入完整"));
        done(std::nullopt);
    }
}

void InitDialog::closing()
{
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicInitFinished);
}

ImportDialog::ImportDialog(QWidget *window)
    : ModalDialog(window, QSize(300, 100))
{
    _title = addTitle(tr("正在导入"));
    _bar = makeProgressBar(panel());
    content()->addWidget(_bar);
    content()->addStretch();

    _timeout = new QTimer(this);
    _timeout->setSingleShot(true);
    connect(_timeout, &QTimer::timeout, this, &ImportDialog::_fail);
    QPointer<ImportDialog> self(this);
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicImport, [self](int) {
        if (self)
            self->_handleAcknowledgement();
    });
    auto *watch = new NotifierWatch(this, [this] {
        if (!DataCenter::instance().connected && !isClosing())
            _fail();
    });
    watch->watch(Device::instance(),
                 [] { return std::to_string(DataCenter::instance().connected); });
    ImportMessage(0).send();
    _timeout->start(acknowledgementTimeout);
}

ImportDialog::~ImportDialog() = default;

void ImportDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _title->setText(tr("正在导入"));
    ModalDialog::changeEvent(event);
}

void ImportDialog::_handleAcknowledgement()
{
    if (isClosing())
        return;
    ++_slice;
    _bar->setValue(barValue(progress()));
    ImportMessage(_slice).send();
    _timeout->start(acknowledgementTimeout);
    if (_slice == 7) {
        _ended = true;
        done(1);
        // The slices carry a fixed frequency mix; send the one the store
        // (and the screen) holds, so that the amplifier matches again.
        FrequencyMix::send();
        Device::refresh();
    }
}

void ImportDialog::_fail()
{
    if (isClosing())
        return;
    engine::log("ImportDialog: no acknowledgement after slice " + std::to_string(_slice));
    _ended = true;
    _tell(tr("导入失败：%1").arg(heldAfterImport(_slice)));
    done(0);
}

void ImportDialog::_tell(const QString &text)
{
    // The dialog is closing: the message opens in the next turn, over the
    // same window.
    QPointer<QWidget> window(parentWidget());
    QMetaObject::invokeMethod(
        window,
        [window, text, endedEarly = _endedEarly] {
            if (!window)
                return;
            if (endedEarly)
                endedEarly(text);
            else
                (new MessageDialog(window, text, {tr("确定")}, QSize(340, 130)))->open();
        },
        Qt::QueuedConnection);
}

void ImportDialog::closing()
{
    _timeout->stop();
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicImport);
    // Dismissed by a click outside it: the transfer stops where it was.
    if (!_ended)
        _tell(tr("导入已中断：%1").arg(heldAfterImport(_slice)));
}

} // namespace quorin
