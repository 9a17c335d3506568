/*
 * Builds the controls' fonts and recolours single widgets through their palettes: each setter
 * changes a copy of the widget's palette and sets it back, so colours it does not name stay as
 * they were.
 */
#include "quorin/ui/controls/control_style.h"

#include <QPalette>
#include <QWidget>

namespace quorin::style {

QFont font(int pixelSize, bool bold)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void setTextColors(QWidget *widget, const QColor &enabled, const QColor &disabled)
{
    QPalette palette = widget->palette();
    // Qt widgets take their text colour from different roles: line edits from Text, labels from
    // WindowText, buttons from ButtonText. Setting all three lets one call serve each kind.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, enabled);
        palette.setColor(QPalette::Inactive, role, enabled);
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    widget->setPalette(palette);
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, color);
        palette.setColor(group, QPalette::Base, color);
    }
    widget->setPalette(palette);
    // A fully transparent colour turns the filling off, so what lies behind the widget shows
    // through.
    widget->setAutoFillBackground(color.alpha() != 0);
}

} // namespace quorin::style
