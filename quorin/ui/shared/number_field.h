#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace quorin {

// A field for a number the user may leave empty, in the look of the pages' boxes: white text
// of size 14 centred on the dark panel colour, `width` pixels wide, `hint` shown while empty.
QLineEdit *makeNumberField(const QString &hint, int width, QWidget *parent);

// What a typed number field holds. Full-width characters from a Chinese input method read as
// their ASCII forms, and a decimal comma ("123,5") as a point.
struct TypedNumber {
    enum class Kind { Empty, NotANumber, Number };
    Kind kind = Kind::Empty;
    double value = 0;
};

TypedNumber readTypedNumber(const QString &typed);

} // namespace quorin
