/*
 * Builds the styled number box and sorts typed text into empty, not a number, or a finite value;
 * range checks are left to the caller.
 */
#include "quorin/ui/shared/number_field.h"

#include <QLineEdit>

#include <cmath>

namespace quorin {

QLineEdit *makeNumberField(const QString &hint, int width, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignCenter);
    field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: #141518;"
                                        " border: 1px solid #55585F; border-radius: 3px;"
                                        " font-size: 14px; padding: 2px; }"
                                        " QLineEdit:disabled { color: #8A8A8A; }"));
    return field;
}

TypedNumber readTypedNumber(const QString &typed)
{
    QString text = typed.normalized(QString::NormalizationForm_KC).trimmed();
    if (text.isEmpty())
        return {};
    // Only a lone comma without a point counts as decimal: "1,234" reads as 1.234, while "1,234.5"
    // keeps its comma and is refused.
    if (text.count(u',') == 1 && !text.contains(u'.'))
        text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {TypedNumber::Kind::NotANumber};
    return {TypedNumber::Kind::Number, value};
}

} // namespace quorin
