/*
 * Builds ready-styled controls for the screens and restyles existing combo boxes and scroll bars.
 * The make functions create the widget with the given parent, which then owns and deletes it, and
 * hand it back with its look already set; the buttons also get their text as accessible name. The
 * two button makers return a plain QWidget, so a later text change goes through setButtonText,
 * which finds the button again by a cast. Nothing here keeps state between calls.
 */
#include "quorin/ui/shared/style.h"

#include <QPalette>
#include <QScrollBar>

#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/wheel_focus.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

namespace quorin {
namespace {

// Qt hides the placeholder of a centred line edit while it has the focus,
// which leaves a focused empty password field a blank box; this one shows
// its hint whenever it is empty.
class HintedLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Lets QLineEdit draw first and adds the hint on top only in the case Qt leaves out: empty,
    // focused and centred. In the other empty states Qt has already drawn it, and a second pass
    // would make the translucent placeholder colour look heavier.
    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        if (!text().isEmpty() || placeholderText().isEmpty() || !hasFocus() ||
            !(alignment() & Qt::AlignHCenter))
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        QStyleOptionFrame option;
        initStyleOption(&option);
        // The style's contents rectangle leaves out the frame, so the hint is centred in the area
        // where the digits will appear.
        const QRect box = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        painter.drawText(box, Qt::AlignCenter, placeholderText());
    }
};

} // namespace

QWidget *makeClickButton(const QString &text, std::function<void()> action, QWidget *parent)
{
    auto *button = new ClickButton(text, std::move(action), parent);
    button->setAccessibleName(text);
    return button;
}

QLabel *makeWhiteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    return label;
}

QWidget *makeTabButton(const QString &text, bool checked, std::function<void()> action,
                       QWidget *parent)
{
    // Read before the lambda below takes the action by move; tested afterwards, the moved-from
    // function could look empty and disable the button.
    const bool enabled = static_cast<bool>(action);
    auto *button = new CheckButton(
        text,
        [action = std::move(action)](bool) {
            // Calling an empty std::function throws, so a tab without an action does nothing even
            // if its handler is run.
            if (action)
                action();
        },
        checked, enabled, parent);
    button->setAccessibleName(text);
    return button;
}

void setButtonText(QWidget *button, const QString &text)
{
    // The cast gives null for a widget that is not a button, and for a null pointer, so either is
    // left alone. Text and accessible name change together; otherwise a screen reader would go on
    // saying the old language's word.
    if (auto *pressable = qobject_cast<QAbstractButton *>(button)) {
        pressable->setText(text);
        pressable->setAccessibleName(text);
    }
}

QLineEdit *makePasswordField(const QString &hint, QWidget *parent)
{
    auto *field = new HintedLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    field->setAlignment(Qt::AlignCenter);
    // An edit that would leave anything but up to six digits is refused and
    // the previous text stays.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), field));
    // A longer paste is cut to the free places before the validator sees it: "12345678" pasted
    // into the empty field enters "123456", where the pattern alone would refuse it whole.
    field->setMaxLength(6);
    field->setStyleSheet(
        "QLineEdit { color: black; background: white; font-size: 20px;"
        " border: 1px solid black; border-radius: 2px; lineedit-password-character: 8226; }");
    // With this policy Qt sends the signal below instead of opening its own edit menu.
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QLineEdit::customContextMenuRequested, field, [field](QPoint at) {
        // exec() returns once the menu is closed, so the menu can live on the stack and is gone
        // when the handler ends. The actions call the field's own slots, so pasted text passes the
        // same length limit and validator as typed text.
        QMenu menu(field);
        menu.addAction(QCoreApplication::translate("quorin::PasswordField", "粘贴"), field,
                       &QLineEdit::paste);
        menu.addAction(QCoreApplication::translate("quorin::PasswordField", "全选"), field,
                       &QLineEdit::selectAll);
        menu.exec(field->mapToGlobal(at));
    });
    return field;
}

void styleDropDown(QComboBox *box)
{
    wheelOnlyWhenFocused(box);
    box->setFixedHeight(30);
    box->setMinimumWidth(90);
    box->setStyleSheet("QComboBox { color: white; background: #2b2e33; border: 1px solid #55585f;"
                       " border-radius: 4px; padding: 0 8px; font-size: 13px; }"
                       " QComboBox QAbstractItemView { color: white; background: #2b2e33;"
                       " selection-background-color: #f5795e; }");
}

void darkenScrollBar(QScrollBar *bar)
{
    // Works on a copy of the bar's palette, so the roles not named below keep their present
    // colours.
    QPalette palette = bar->palette();
    // A palette holds a separate set of colours for each group. A group left out would bring the
    // platform's colours back as soon as the window loses the focus or the bar is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, backgroundColor);
        palette.setColor(group, QPalette::Base, backgroundColor);
        palette.setColor(group, QPalette::Button, QColor(0x4A, 0x4D, 0x54));
        palette.setColor(group, QPalette::Light, QColor(0x5A, 0x5D, 0x64));
        palette.setColor(group, QPalette::Dark, QColor(0x2A, 0x2C, 0x30));
        palette.setColor(group, QPalette::Shadow, QColor(0x14, 0x15, 0x18));
        palette.setColor(group, QPalette::ButtonText, QColor(0xB8, 0xBB, 0xC2));
    }
    bar->setPalette(palette);
}

} // namespace quorin
