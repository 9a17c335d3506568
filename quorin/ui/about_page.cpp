/*
 * Shows what is known about the amplifier and offers factory reset, password change and language
 * buttons. The page is thrown away and built anew by _rebuild() whenever the watched values
 * change, so the widgets hold no state of their own. Reset and password change are enabled only
 * once the store is initialised. Both go through a dialog: the reset sends its message and
 * announces a new initialisation on the broadcast topic, while the password dialog checks both
 * entries before it sends the number.
 */
#include "quorin/ui/about_page.h"

#include "quorin/controls/click_button.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/data_center.h"
#include "quorin/message/password_message.h"
#include "quorin/message/reset_message.h"
#include "quorin/models/device.h"
#include "quorin/ui/message_dialog.h"
#include "quorin/ui/notifier_watch.h"
#include "quorin/ui/style.h"
#include "quorin/ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorin {
namespace {

namespace bus = broadcast_receiver;

// A text with the look of a command button (painted as one, rounded image
// and all) and no action.
class LabelButton : public QLabel {
public:
    LabelButton(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        // AboutPage::lines() finds the rows by this name.
        setObjectName("labelButton");
        setFixedHeight(32);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ClickButton::paint(painter, size(), text());
    }
};

QLabel *labelButton(const QString &text, QWidget *parent)
{
    return new LabelButton(text, parent);
}

// An outlined button; without an action it is drawn disabled.
QPushButton *highlightButton(const QString &text, std::function<void()> action, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setFixedHeight(32);
    button->setStyleSheet("QPushButton { color: #f5795e; font-size: 13px; background: transparent;"
                          " border: 1px solid #f5795e; border-radius: 4px; }"
                          " QPushButton:disabled { color: #666; border-color: #555; }");
    // An empty std::function converts to false. Calling one would throw, so such a button is not
    // connected either.
    button->setEnabled(static_cast<bool>(action));
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

// A text the amplifier reports about itself; "未知" until it has told it.
QString fromStoreText(const std::string &text)
{
    QString result = QString::fromStdString(text);
    // Model texts come zero-padded from the amplifier.
    while (result.endsWith(QChar(0)))
        result.chop(1);
    // Text of nothing but spaces or padding counts as not told yet.
    if (result.trimmed().isEmpty())
        return "未知";
    return result;
}

// Digits of the connection password, as the login asks for them.
constexpr int passwordLength = 6;

} // namespace

AboutPage::AboutPage(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->addStretch();
    _column = new QWidget(this);
    _column->setFixedWidth(280);
    // The layout installs itself on _column, where _rebuild() fetches it again through layout().
    new QVBoxLayout(_column);
    outer->addWidget(_column);
    outer->addStretch();
    auto *watch = new NotifierWatch(this, [this] { _rebuild(); });
    // The joined text stands for the values that _rebuild() uses. A value newly shown on the page
    // has to be added here too, or a change of it alone would go unnoticed.
    watch->watch(Device::instance(), [] {
        const auto &store = DataCenter::instance();
        const auto &device = Device::instance();
        return store.deviceModel + '|' + store.firmwareVersion + '|' + device.activationDate() +
               '|' + std::to_string(device.expired()) + '|' + std::to_string(store.inited);
    });
    // Fills the page at once instead of waiting for the first notification.
    _rebuild();
}

QStringList AboutPage::lines() const
{
    QStringList result;
    for (const auto *label : _column->findChildren<QLabel *>("labelButton"))
        result << label->text();
    return result;
}

void AboutPage::_rebuild()
{
    auto *layout = static_cast<QVBoxLayout *>(_column->layout());
    // takeAt() hands over the layout item but leaves its widget a child of _column, so both are
    // deleted. A stretch has no widget, and deleting null does nothing.
    while (auto *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto &store = DataCenter::instance();
    const auto &device = Device::instance();
    QString activation = "激活日期：" + QString::fromStdString(device.activationDate());
    if (device.expired())
        activation += "（已过保修期）";
    // One stretch before each row and one after the last share the free height evenly.
    const auto addSpread = [layout](QWidget *widget) {
        layout->addStretch();
        layout->addWidget(widget);
    };
    addSpread(labelButton("软件版本：v1.0_20220625", _column));
    addSpread(labelButton("机型：" + fromStoreText(store.deviceModel), _column));
    addSpread(labelButton("固件：" + fromStoreText(store.firmwareVersion), _column));
    addSpread(labelButton(activation, _column));
    const bool ready = store.inited;
    // Without an initialised store the action is an empty function, which disables the button. The
    // change in `inited` rebuilds the page and brings the real action.
    addSpread(highlightButton("还原出厂配置",
                              ready ? std::function<void()>([this] { _factoryReset(); })
                                    : std::function<void()>(),
                              _column));
    addSpread(makeClickButton("设置连接密码",
                              ready ? std::function<void()>([this] {
                                  (new ChangePasswordDialog(ModalDialog::hostOf(this)))->open();
                              })
                                    : std::function<void()>(),
                              _column));
    addSpread(makeClickButton(
        "中文", [this] { _changeLanguage(); }, _column));
    addSpread(makeClickButton(
        "English", [this] { _changeLanguage("EN"); }, _column));
    layout->addStretch();
}

void AboutPage::_factoryReset()
{
    auto *dialog =
        new MessageDialog(ModalDialog::hostOf(this), "确定还原为出厂配置？", {"取消", "确定"});
    // Result 1 is the second button, "确定"; cancelling leaves everything as it was. The function
    // captures nothing of the page, so it does not depend on the page still being there.
    dialog->open([](ModalDialog::Result result) {
        if (result != 1)
            return;
        // The amplifier is told first, then the local store is emptied and the views refreshed.
        // Publishing 1 comes last and makes the home page open its InitDialog over the cleared
        // state.
        ResetMessage().send();
        DataCenter::instance().reset();
        Device::refresh();
        bus::BroadcastReceiver::instance().publish<int>(bus::topicInitStarted, 1);
    });
}

void AboutPage::_changeLanguage(const QString &code)
{
    engine::log("_changeLanguage " + code.toStdString());
}

ChangePasswordDialog::ChangePasswordDialog(QWidget *window)
    : ModalDialog(window, QSize(300, 200))
{
    addTitle("修改密码");
    _new = makePasswordField("输入新密码", panel());
    _confirmation = makePasswordField("确认新密码", panel());
    content()->addWidget(_new);
    content()->addWidget(_confirmation);
    content()->addWidget(makeClickButton(
        "确定", [this] { confirm(); }, panel()));
    // Typing goes into the new password as soon as the dialog is open.
    setInitialFocus(_new);
}

void ChangePasswordDialog::confirm()
{
    // The amplifier would take a shorter number too, but the login asks for exactly six digits:
    // whoever set "12345" could not type it there and would be locked out.
    const QString first = _new->text();
    // Equality is tested before length, so two entries that differ get the message about the
    // mismatch even if one of them is also too short. Both refusals leave the dialog open with the
    // text as typed.
    if (first != _confirmation->text()) {
        showToast("请确认密码是一致的！");
        return;
    }
    if (first.size() != passwordLength) {
        showToast("密码应为6位数字！");
        return;
    }
    // The number is sent before done(1) closes the dialog; neither the message nor the toast waits
    // for a reply.
    PasswordMessage(first.toUInt()).send();
    showToast("新密码已设置，下次连接时使用");
    done(1);
}

} // namespace quorin
