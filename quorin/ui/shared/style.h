#pragma once

#include "quorin/ui/controls/control_style.h"

#include <QColor>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace quorin {

inline const QColor backgroundColor(0x1E, 0x20, 0x24);

// A command button of the screens: white text of size 13 on the button
// image, 32 high. Without an action it is drawn disabled.
QWidget *makeClickButton(const QString &text, std::function<void()> action, QWidget *parent);

// A label of the tool panels: white text of size 14.
QLabel *makeWhiteLabel(const QString &text, QWidget *parent);

// A tab button: its label on the highlighted button image when checked.
// Without an action it is drawn disabled.
QWidget *makeTabButton(const QString &text, bool checked, std::function<void()> action,
                       QWidget *parent);

// Gives a button made by makeClickButton or makeTabButton a new text (another language), its
// accessible name with it.
void setButtonText(QWidget *button, const QString &text);

// The six-digit password field of the login and the password change:
// digits only, at most six, each shown as "•", black text of size 20 centred
// on white with a thin black outline, paste and select-all only in its
// context menu; its hint shows whenever it is empty, focused or not.
QLineEdit *makePasswordField(const QString &hint, QWidget *parent);

// The dark drop-down of the bars (mode selector, source): white text on the
// panel colour, a thin grey outline, the accent colour on the picked entry.
// The wheel changes its entry only while it has the keyboard focus.
void styleDropDown(QComboBox *box);

// Scroll bars in the colours of the dark screens (the platform's light ones
// would stand out as a white bar).
void darkenScrollBar(QScrollBar *bar);

} // namespace quorin
