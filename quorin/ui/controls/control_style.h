#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// Colours and fonts shared by the tuning controls.
namespace quorin::style {

inline constexpr QColor accent{245, 121, 94};
inline constexpr QColor text{255, 255, 255};
inline constexpr QColor disabledText{138, 138, 138};  // grey text of a disabled digit box
inline constexpr QColor darkDisabledText{90, 90, 90}; // dark grey text of a disabled button
inline constexpr QColor unitText{184, 187, 194};      // unit suffix inside a field
inline constexpr QColor stepButtonDisabled{110, 110, 110};
inline constexpr QColor fieldBackground{20, 21, 24};
inline constexpr QColor fieldBorder{85, 88, 95};
inline constexpr QColor readOnlyBackground{92, 94, 99}; // shaded read-only field

// The application font at a size in logical pixels.
QFont font(int pixelSize, bool bold = false);

// Text colour of a widget while enabled and while disabled.
void setTextColors(QWidget *widget, const QColor &enabled, const QColor &disabled);

// Fills the widget's background with a colour (Qt::transparent for none).
void setBackground(QWidget *widget, const QColor &color);

} // namespace quorin::style
