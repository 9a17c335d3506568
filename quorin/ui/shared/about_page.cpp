#include "quorin/ui/shared/about_page.h"

#include "quorin/ui/controls/click_button.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/core/models/device.h"
#include "quorin/core/protocol/message/password_message.h"
#include "quorin/core/protocol/message/reset_message.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/shared/language.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/style.h"
#include "quorin/ui/shared/toast.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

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
        setObjectName("labelButton");
        setFixedHeight(32);
        // The font the face is painted in, so that the label measures its text as shown.
        setFont(style::font(13));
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
    if (result.trimmed().isEmpty())
        return AboutPage::tr("未知");
    return result;
}

// The width of the page's column of buttons, unless a text needs more.
constexpr int columnWidth = 280;

// Digits of the connection password, as the login asks for them.
constexpr int passwordLength = 6;

} // namespace

void AboutPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _rebuild();
    QWidget::changeEvent(event);
}

AboutPage::AboutPage(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->addStretch();
    _column = new QWidget(this);
    _column->setFixedWidth(columnWidth);
    new QVBoxLayout(_column);
    outer->addWidget(_column);
    outer->addStretch();
    auto *watch = new NotifierWatch(this, [this] { _rebuild(); });
    watch->watch(Device::instance(), [] {
        const auto &store = DataCenter::instance();
        const auto &device = Device::instance();
        return store.deviceModel + '|' + store.firmwareVersion + '|' + device.activationDate() +
               '|' + std::to_string(device.expired()) + '|' + std::to_string(store.inited);
    });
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
    while (auto *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto &store = DataCenter::instance();
    const auto &device = Device::instance();
    const QString date = QString::fromStdString(device.activationDate());
    const QString activation = device.expired() ? tr("激活日期：%1（已过保修期）").arg(date)
                                                : tr("激活日期：%1").arg(date);
    const auto addSpread = [layout](QWidget *widget) {
        layout->addStretch();
        layout->addWidget(widget);
    };
    addSpread(labelButton(tr("软件版本：%1").arg("v1.0_20220625"), _column));
    addSpread(labelButton(tr("机型：%1").arg(fromStoreText(store.deviceModel)), _column));
    addSpread(labelButton(tr("固件：%1").arg(fromStoreText(store.firmwareVersion)), _column));
    addSpread(labelButton(activation, _column));
    const bool ready = store.inited;
    addSpread(highlightButton(tr("还原出厂配置"),
                              ready ? std::function<void()>([this] { _factoryReset(); })
                                    : std::function<void()>(),
                              _column));
    addSpread(makeClickButton(tr("设置连接密码"),
                              ready ? std::function<void()>([this] {
                                  (new ChangePasswordDialog(ModalDialog::hostOf(this)))->open();
                              })
                                    : std::function<void()>(),
                              _column));
    // The language the screens speak now is the lit one.
    const bool english = language::current() == language::Language::English;
    addSpread(makeTabButton(
        "中文", !english, [this] { _changeLanguage(); }, _column));
    addSpread(makeTabButton(
        "English", english, [this] { _changeLanguage("EN"); }, _column));
    layout->addStretch();
    // The column grows for a text longer than it is wide (an English line, a long model name).
    const QFontMetrics metrics(style::font(13));
    int widest = 0;
    for (const auto *label : _column->findChildren<QLabel *>("labelButton"))
        widest = std::max(widest, metrics.horizontalAdvance(label->text()));
    _column->setFixedWidth(std::max(columnWidth, widest + 24));
}

void AboutPage::_factoryReset()
{
    auto *dialog = new MessageDialog(ModalDialog::hostOf(this), tr("确定还原为出厂配置？"),
                                     {tr("取消"), tr("确定")});
    dialog->open([](ModalDialog::Result result) {
        if (result != 1)
            return;
        ResetMessage().send();
        DataCenter::instance().reset();
        Device::refresh();
        bus::BroadcastReceiver::instance().publish<int>(bus::topicInitStarted, 1);
    });
}

void AboutPage::_changeLanguage(const QString &code)
{
    engine::log("_changeLanguage " + code.toStdString());
    // Every screen follows at once, this page included (its buttons are made anew).
    language::choose(code == QLatin1String("EN") ? language::Language::English
                                                 : language::Language::Chinese);
}

ChangePasswordDialog::ChangePasswordDialog(QWidget *window)
    : ModalDialog(window, QSize(300, 200))
{
    _title = addTitle(QString());
    _new = makePasswordField(QString(), panel());
    _confirmation = makePasswordField(QString(), panel());
    content()->addWidget(_new);
    content()->addWidget(_confirmation);
    _confirm = makeClickButton(
        QString(), [this] { confirm(); }, panel());
    content()->addWidget(_confirm);
    _retranslate();
    // Typing goes into the new password as soon as the dialog is open.
    setInitialFocus(_new);
}

void ChangePasswordDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    ModalDialog::changeEvent(event);
}

void ChangePasswordDialog::_retranslate()
{
    _title->setText(tr("修改密码"));
    _new->setPlaceholderText(tr("输入新密码"));
    _confirmation->setPlaceholderText(tr("确认新密码"));
    setButtonText(_confirm, tr("确定"));
}

void ChangePasswordDialog::confirm()
{
    // The amplifier would take a shorter number too, but the login asks for exactly six digits:
    // whoever set "12345" could not type it there and would be locked out.
    const QString first = _new->text();
    if (first != _confirmation->text()) {
        showToast(tr("请确认密码是一致的！"));
        return;
    }
    if (first.size() != passwordLength) {
        showToast(tr("密码应为6位数字！"));
        return;
    }
    PasswordMessage(first.toUInt()).send();
    showToast(tr("新密码已设置，下次连接时使用"));
    done(1);
}

} // namespace quorin
