/*
 * Builds a modal dialog from a wrapped text and a right-aligned row of buttons, and reports which
 * one was clicked.
 */
#include "quorin/ui/message_dialog.h"

#include "quorin/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorin {

MessageDialog::MessageDialog(QWidget *window, const QString &text, const QStringList &buttons,
                             QSize size)
    : ModalDialog(window, size)
{
    auto *label = new QLabel(text, panel());
    label->setStyleSheet("color: white; font-size: 15px;");
    label->setWordWrap(true);
    content()->addWidget(label, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // The result is the button's position in the list: of two buttons, the first gives 0 and the
    // second 1.
    for (int index = 0; index < buttons.size(); ++index)
        row->addWidget(makeClickButton(
            buttons[index], [this, index] { done(index); }, panel()));
    content()->addLayout(row);
}

} // namespace quorin
