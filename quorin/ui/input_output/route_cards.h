#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace quorin {

namespace percent {
class TuningDigitBox;
}

// The look the parts of a routing view share.
namespace route_look {

// Disabled text, the close cross, and the border of the drop areas while a card is dragged.
inline constexpr QColor grey(0x9E, 0x9E, 0x9E);

// A centred white text of `fontSize` pixels on a card; clicks and drags go through it to the
// card.
QLabel *whiteLabel(const QString &text, int fontSize, QWidget *parent);

} // namespace route_look

// The card of an output at the top of its column, highlighted when it is the selected one.
class RouteOutputCard : public QAbstractButton {
    Q_OBJECT
public:
    RouteOutputCard(int output, QWidget *parent);
    void setHighlighted(bool highlighted);
    bool highlighted() const { return _highlighted; }
    QSize sizeHint() const override { return {60, 25}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _highlighted = false;
};

// The phase switch of a source card: "反相" when inverted, "正相" otherwise, in the current
// language.
class RoutePhaseSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit RoutePhaseSwitch(QWidget *parent);
    void setInverted(bool inverted);
    // Red when inverted, white when normal, grey when disabled.
    QColor textColor() const;
    QSize sizeHint() const override { return {48, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool _inverted = false;
};

// The grey cross in an input card's corner.
class RouteCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RouteCloseButton(QWidget *parent);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// One input feeding one output: its name, its percentage and a close button.
class RouteInputCard : public QWidget {
    Q_OBJECT
public:
    RouteInputCard(int mixKind, int input, int output, QWidget *parent);
    int input() const { return _input; }
    void refresh();
    percent::TuningDigitBox *percentBox() const { return _percent; }
    RouteCloseButton *closeButton() const { return _close; }
    QSize sizeHint() const override { return {70, 50}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _mixKind;
    int _input;
    int _output;
    percent::TuningDigitBox *_percent = nullptr;
    RouteCloseButton *_close = nullptr;
};

} // namespace quorin
