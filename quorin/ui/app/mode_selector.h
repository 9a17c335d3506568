#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace quorin::home {

// The toolbar's mode selector: "模式1" to "模式6", each item drawn in its own foreground at a
// comfortable height. A click on a mode the amplifier does not hold picks nothing: the list
// stays open (the drop-down would otherwise report the shown mode as picked).
QComboBox *makeModeSelector(QWidget *parent);

// Shows the modes the store holds (white; the others grey and not selectable) and the working
// mode as selected, named in the language the program speaks now, without reporting a pick.
void showModes(QComboBox *selector);

// The name of mode `mode` (0..5) in the language the program speaks now: "模式1".
QString modeName(int mode);

} // namespace quorin::home
