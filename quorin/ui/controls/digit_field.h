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
// than an ASCII digit (and, with `points`, a point); and the text without every character other
// than a digit, a point or a minus sign that starts the text.
QString keepDigits(const QString &text, bool points = false);
QString signedNumberCharacters(const QString &text);

// Typing filter of a digit field. `clean` drops the characters the field does not take (it
// must keep a prefix of its input a prefix of its output), so that a refused character is
// skipped and what is typed after it still counts ("-3a5" gives "-35"); `accept`, when given,
// then refuses a whole text, and the field keeps its previous text. Entries out of a box's range
// are not refused here: the box pulls them back to its nearest limit when it takes them. A text
// the control writes itself is taken as it is until the user changes it.
class FilterValidator : public QValidator {
public:
    FilterValidator(std::function<QString(const QString &)> clean, QObject *parent);
    FilterValidator(std::function<QString(const QString &)> clean,
                    std::function<bool(const QString &)> accept, QObject *parent);

    void allowWritten(const QString &text);
    State validate(QString &input, int &position) const override;

private:
    std::function<QString(const QString &)> _clean;
    std::function<bool(const QString &)> _accept;
    mutable QString _written;
    mutable bool _hasWritten = false;
};

// What a digit field hands to its box. Empty members are not called.
struct FieldHandlers {
    std::function<void(int direction)> arrow; // Up +1, Down -1; both keys are consumed
    std::function<void()> enter;              // Return or Enter
    // Takes the text as it stands: when the user moves the focus away, and before a step (arrow
    // key, wheel, minus or plus button) when the user typed since the box last wrote the text,
    // so that the step goes from the typed value.
    std::function<void()> commit;
};

// The editable text of a digit box.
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
    // Commits what the user typed since the box last wrote the text, if anything; a box calls
    // it before it steps its value.
    void commitTyped();

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void _commit();

    FieldHandlers _handlers;
    FilterValidator *_filter = nullptr;
};

// The rounded box around a field and its suffix; it takes the wheel over both while the field in
// it has the keyboard focus (otherwise the wheel goes on to the page). Its border turns to the
// accent colour while the field has the focus.
class FieldFrame : public QFrame {
public:
    FieldFrame(QColor background, QColor border, QWidget *parent = nullptr);

    // Called with true to step up and false to step down (wheel rule in stepping.h), after
    // the field has committed what the user typed.
    void setWheelHandler(std::function<void(bool up)> handler);

    // A wheel event over the frame or the field in it. Only the vertical wheel steps; a
    // sideways movement goes on to the page.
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
