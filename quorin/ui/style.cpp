/*
 * Builds the command buttons, the tab buttons and the six-digit password field. Each function
 * creates the widget with the given parent as owner, sets its text and behaviour and returns it;
 * no state is kept between calls. The buttons come back as plain QWidget, with the text also set
 * as accessible name.
 */
#include "quorin/ui/style.h"

#include "quorin/controls/check_button.h"
#include "quorin/controls/click_button.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>

namespace quorin {

QWidget *makeClickButton(const QString &text, std::function<void()> action, QWidget *parent)
{
    auto *button = new ClickButton(text, std::move(action), parent);
    button->setAccessibleName(text);
    return button;
}

QWidget *makeTabButton(const QString &text, bool checked, std::function<void()> action,
                       QWidget *parent)
{
    // Must come before the action is moved into the lambda, since a moved-from function no longer
    // tells whether one was given.
    const bool enabled = static_cast<bool>(action);
    auto *button = new CheckButton(
        text,
        [action = std::move(action)](bool) {
            if (action)
                action();
        },
        checked, enabled, parent);
    button->setAccessibleName(text);
    return button;
}

QLineEdit *makePasswordField(const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    field->setAlignment(Qt::AlignCenter);
    // An edit that would leave anything but up to six digits is refused and
    // the previous text stays.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), field));
    // Shortens a paste before it is validated: "12345678" put into the empty field leaves "123456"
    // instead of being refused.
    field->setMaxLength(6);
    field->setStyleSheet(
        "QLineEdit { color: black; background: white; font-size: 20px;"
        " border: 1px solid black; border-radius: 2px; lineedit-password-character: 8226; }");
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(field, &QLineEdit::customContextMenuRequested, field, [field](QPoint at) {
        // The menu lives on the stack because exec() blocks until it is closed. Copy and cut are
        // not offered.
        QMenu menu(field);
        menu.addAction(QObject::tr("Paste"), field, &QLineEdit::paste);
        menu.addAction(QObject::tr("Select All"), field, &QLineEdit::selectAll);
        menu.exec(field->mapToGlobal(at));
    });
    return field;
}

} // namespace quorin
