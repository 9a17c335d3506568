#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <QValidator>
#include <functional>

class QLabel;

// Building blocks of the TuningDigitBox variants; the pages use the boxes, not these.
namespace quorin::detail {

// Cleaning functions for the typing filters below: the text without every character other
// than an ASCII digit (and, with `points`, a point); and the leading part of the text that
// reads as an optional minus sign followed by digits and points.
QString keepDigits(const QString &text, bool points = false);
QString leadingSignedNumber(const QString &text);

// Typing filter of a digit field. `clean` drops the characters the field does not take (it
// must keep a prefix of its input a prefix of its output); `accept` then refuses a whole
// text, and the field keeps its previous text. A text the control writes itself is taken as
// it is until the user changes it, so a value such as "20.00" shows even where five
// characters could not be typed.
class FilterValidator : public QValidator {
public:
    // How `clean` treats a character it does not take.
    enum class Cleaning {
        Remove,  // only that character goes
        CutTail, // the text ends before it, and typing stops there (see DigitField)
    };

    FilterValidator(std::function<QString(const QString &)> clean, Cleaning cleaning,
                    std::function<bool(const QString &)> accept, QObject *parent);

    void allowWritten(const QString &text);
    State validate(QString &input, int &position) const override;
    // Whether the last edit lost its tail to a CutTail filter; asking clears it.
    bool takeCut() const;

private:
    std::function<QString(const QString &)> _clean;
    Cleaning _cleaning;
    std::function<bool(const QString &)> _accept;
    mutable QString _written;
    mutable bool _hasWritten = false;
    mutable bool _cut = false;
};

// What a digit field hands to its box. Empty members are not called.
struct FieldHandlers {
    std::function<void(int direction)> arrow; // Up +1, Down -1; both keys are consumed
    std::function<void()> enter;              // Return or Enter
    std::function<void()> focusLost;          // the user moved the focus away
};

// The editable text of a digit box. After a CutTail filter has cut the text at a refused
// character, the entry ends there: further characters typed at the end are dropped too
// (typing 1, a, 2 leaves "1") until the user deletes, moves the caret or clicks.
// While it has the focus, a mouse press anywhere outside its box first takes the focus away,
// so that the typed value is committed before the click does anything else, also where the
// click lands on something that takes no focus (a channel tile, a tab, the curve, empty
// space).
class DigitField : public QLineEdit {
public:
    explicit DigitField(QWidget *parent = nullptr);

    void setHandlers(FieldHandlers handlers);
    // Writes a text the control shows by itself, with the caret at the end.
    void write(const QString &text);
    void setFilter(FilterValidator *filter);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    FieldHandlers _handlers;
    FilterValidator *_filter = nullptr;
    bool _cutOff = false;
};

// The rounded box around a field and its suffix; it takes the wheel over both. Its border
// turns to the accent colour while the field in it has the focus.
class FieldFrame : public QFrame {
public:
    FieldFrame(QColor background, QColor border, QWidget *parent = nullptr);

    // Called with true to step up and false to step down (wheel rule in stepping.h).
    void setWheelHandler(std::function<void(bool up)> handler);

    // A wheel event over the frame or the field in it.
    void wheelEvent(QWheelEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(bool up)> _wheel;
    QColor _background;
    QColor _border;
};

// A square plus or minus button, optionally inside a circle outline.
class StepButton : public QAbstractButton {
public:
    enum class Sign { Minus, Plus };
    // side in pixels; color of the glyph while enabled (grey when disabled)
    StepButton(Sign sign, int side, bool circled, QColor color, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Sign _sign;
    int _side;
    bool _circled;
    QColor _color;
};

} // namespace quorin::detail
