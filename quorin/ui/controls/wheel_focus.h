#pragma once

class QWidget;

namespace quorin {

// Whether the widget or a widget inside it has the keyboard focus. A control changes its value on
// the wheel only then: a wheel over a control the user has not picked goes on to the page (which
// scrolls) instead of changing what the pointer merely passes over.
bool holdsKeyboardFocus(const QWidget *widget);

// Makes a widget that changes its value on the wheel (a drop-down) follow that rule: while it does
// not hold the keyboard focus, the wheel passes it by. It takes the focus by click and Tab, not by
// the wheel.
void wheelOnlyWhenFocused(QWidget *widget);

} // namespace quorin
