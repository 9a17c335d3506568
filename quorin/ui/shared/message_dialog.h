#pragma once

#include "quorin/ui/shared/modal_dialog.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace quorin {

// A small dialog with a text and buttons on the right; closes with the index
// of the button tapped. `size` is the panel's size, grown where the text or the
// buttons need more (longer words of another language).
class MessageDialog : public ModalDialog {
    Q_OBJECT

public:
    MessageDialog(QWidget *window, const QString &text, const QStringList &buttons,
                  QSize size = QSize(300, 100));
};

} // namespace quorin
