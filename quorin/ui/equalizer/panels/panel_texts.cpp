/*
 * Pairs widgets with untranslated source texts and fills them in later: label() makes its label
 * empty, so words appear only once retranslate() has run, and the widgets must still exist
 * whenever it runs.
 */
#include "quorin/ui/equalizer/panels/panel_texts.h"

#include "quorin/ui/shared/style.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

namespace quorin {

QLabel *PanelTexts::label(const char *source, QWidget *parent)
{
    auto *made = makeWhiteLabel({}, parent);
    _labels.emplace_back(made, source);
    return made;
}

void PanelTexts::retranslate() const
{
    for (const auto &[label, source] : _labels)
        label->setText(QCoreApplication::translate(_context, source));
    for (const auto &[button, source] : _buttons) {
        button->setText(QCoreApplication::translate(_context, source));
        button->setAccessibleName(button->text());
    }
}

} // namespace quorin
