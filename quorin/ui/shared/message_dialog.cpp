#include "quorin/ui/shared/message_dialog.h"

#include "quorin/ui/shared/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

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
    for (int index = 0; index < buttons.size(); ++index)
        row->addWidget(makeClickButton(
            buttons[index], [this, index] { done(index); }, panel()));
    content()->addLayout(row);

    // Words longer than those the size was chosen for (another language) widen the panel to
    // its buttons and lengthen it to its text, within the window, rather than clip them.
    label->ensurePolished();
    const QMargins margins = content()->contentsMargins();
    const int sides = margins.left() + margins.right();
    const int width = std::max(
        size.width(), std::min(row->sizeHint().width() + sides, window->width() - 2 * sides));
    const int height = std::max(
        size.height(), margins.top() + label->heightForWidth(width - sides) + content()->spacing() +
                           row->sizeHint().height() + margins.bottom());
    panel()->setFixedSize(width, height);
}

} // namespace quorin
