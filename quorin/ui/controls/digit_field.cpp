/*
 * Filters typing in a number field, decides when typed text is handed to the owning control, and
 * draws the frame and step buttons around it. Key presses pass through the validator into the line
 * edit, whose modified flag records whether text still waits to be taken. Arrow keys and the wheel
 * flush such text through the commit handler before they step, while losing the focus commits
 * whether or not the flag is set. The field and its frame find each other through the parent link
 * and the keyboard focus.
 */
#include "quorin/ui/controls/digit_field.h"

#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/stepping.h"
#include "quorin/ui/controls/wheel_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>
#include <utility>

namespace quorin::detail {

QString keepDigits(const QString &text, bool points)
{
    QString kept;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || (points && c == u'.'))
            kept.append(c);
    }
    return kept;
}

// A minus counts as leading while nothing has been kept yet, so "a-3" gives "-3" but "3-5" gives
// "35". Repeated points pass, so the result may still be no number, such as "1.2.3".
QString signedNumberCharacters(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || (c == u'-' && kept.isEmpty()))
            kept.append(c);
    }
    return kept;
}

FilterValidator::FilterValidator(std::function<QString(const QString &)> clean, QObject *parent)
    : FilterValidator(std::move(clean), {}, parent)
{}

FilterValidator::FilterValidator(std::function<QString(const QString &)> clean,
                                 std::function<bool(const QString &)> accept, QObject *parent)
    : QValidator(parent)
    , _clean(std::move(clean))
    , _accept(std::move(accept))
{}

void FilterValidator::allowWritten(const QString &text)
{
    _written = text;
    _hasWritten = true;
}

QValidator::State FilterValidator::validate(QString &input, int &position) const
{
    if (_hasWritten && input == _written)
        return Acceptable;
    // The first differing text ends the exemption, so typing the written text back later is
    // filtered like other input.
    _hasWritten = false;
    const QString cleaned = _clean(input);
    if (_accept && !_accept(cleaned))
        return Invalid;
    if (cleaned != input) {
        // The caret moves to the cleaned length of what stood before it: in "-3a5" with the caret
        // at 4 it lands at 3. This has to be worked out before the input is replaced.
        position = static_cast<int>(_clean(input.left(position)).size());
        input = cleaned;
    }
    return Acceptable;
}

DigitField::DigitField(QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void DigitField::setHandlers(FieldHandlers handlers)
{
    _handlers = std::move(handlers);
}

void DigitField::setFilter(FilterValidator *filter)
{
    _filter = filter;
    setValidator(filter);
}

void DigitField::write(const QString &text)
{
    // The validator must know the text first, because setText runs it. setText also clears the
    // modified flag, so a written text is not pending for commitTyped.
    if (_filter != nullptr)
        _filter->allowWritten(text);
    setText(text);
    setCursorPosition(static_cast<int>(text.size()));
}

void DigitField::commitTyped()
{
    // The text counts as typed from the user's first edit until the box writes it again or
    // takes it.
    if (isModified())
        _commit();
}

void DigitField::_commit()
{
    // The handler may end up deleting this field, so the flag is touched only if the field still
    // exists. Clearing it here also covers a handler that leaves the text unwritten, which would
    // otherwise be committed again before the next step.
    QPointer<DigitField> self(this);
    if (_handlers.commit)
        _handlers.commit();
    if (self)
        setModified(false);
}

void DigitField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        commitTyped();
        if (_handlers.arrow)
            _handlers.arrow(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (_handlers.enter)
            _handlers.enter();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DigitField::wheelEvent(QWheelEvent *event)
{
    // Sent straight to the field (not only passed up from it), the wheel still steps.
    if (auto *frame = dynamic_cast<FieldFrame *>(parentWidget()))
        frame->wheelEvent(event);
    else
        event->ignore();
}

bool DigitField::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::TabletPress && type != QEvent::TouchBegin)
        return false;
    // The filter sits on the application and also sees events sent to objects that are not
    // widgets, such as the native window; those are passed over.
    auto *target = qobject_cast<QWidget *>(watched);
    if (target == nullptr || !hasFocus())
        return false;
    QWidget *box = parentWidget() != nullptr ? parentWidget() : this;
    if (target == box || box->isAncestorOf(target))
        return false;
    // Leaving the field is what commits; the press then goes on to its target.
    clearFocus();
    return false;
}

void DigitField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The application-wide filter is needed only while this field has the focus; focusOutEvent
    // removes it, even when the edit stays open.
    qApp->installEventFilter(this);
    if (parentWidget() != nullptr)
        parentWidget()->update();
}

void DigitField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    qApp->removeEventFilter(this);
    if (parentWidget() != nullptr)
        parentWidget()->update();
    // A context menu or another window taking over leaves the edit open; only the user moving
    // on (click, Tab, Enter) commits it.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    _commit();
}

FieldFrame::FieldFrame(QColor background, QColor border, QWidget *parent)
    : QFrame(parent)
    , _background(background)
    , _border(border)
{}

void FieldFrame::setWheelHandler(std::function<void(bool up)> handler)
{
    _wheel = std::move(handler);
}

void FieldFrame::wheelEvent(QWheelEvent *event)
{
    if (!_wheel || !isEnabled() || !holdsKeyboardFocus(this)) {
        event->ignore();
        return;
    }
    // Holds a direction only when the movement counts as a vertical step, hence the empty check
    // before it is read.
    const auto up = wheelStepsUp(*event);
    if (!up) {
        // The begin and end of a touchpad gesture are taken, so that the gesture stays with the
        // box; a sideways movement goes on.
        event->setAccepted(event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd);
        return;
    }
    event->accept();
    // Committing runs the control's callback, which could destroy this frame; the guard is checked
    // before the step.
    QPointer<FieldFrame> self(this);
    if (auto *field = dynamic_cast<DigitField *>(QApplication::focusWidget()))
        field->commitTyped();
    if (self && _wheel)
        _wheel(*up);
}

void FieldFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool editing = holdsKeyboardFocus(this);
    // A frame given a fully transparent border stays without an outline while editing too.
    const QColor border = editing && _border.alpha() != 0 ? style::accent : _border;
    painter.setPen(border.alpha() != 0 ? QPen(border, 1) : QPen(Qt::NoPen));
    painter.setBrush(_background);
    // The half-pixel inset keeps the 1-pixel outline inside the widget instead of half clipped at
    // its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

StepButton::StepButton(Sign sign, int side, bool circled, QColor color, QWidget *parent)
    : QAbstractButton(parent)
    , _sign(sign)
    , _side(side)
    , _circled(circled)
    , _color(color)
{
    setFixedSize(side, side);
    // Pressing the button does not itself pull the keyboard focus away from a field.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(sign == Sign::Plus ? QStringLiteral("+") : QStringLiteral("-"));
}

QSize StepButton::sizeHint() const
{
    return {_side, _side};
}

void StepButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = _color;
    if (!isEnabled())
        color = style::stepButtonDisabled;
    else if (isDown())
        color = style::accent;
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The stroke grows with the button but never drops below 1.5: a side of 30 gives 2, a side of
    // 15 would give 1 and gets 1.5.
    const qreal pen = std::max<qreal>(1.5, _side / 15.0);
    painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    if (_circled)
        painter.drawEllipse(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
    // Half the length of the glyph: a side of 32 leaves a box 30 wide, so 7.5 inside a circle and
    // 9 without one.
    const qreal arm = box.width() * (_circled ? 0.25 : 0.3);
    const QPointF centre = box.center();
    painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    if (_sign == Sign::Plus)
        painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

} // namespace quorin::detail
