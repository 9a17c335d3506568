#pragma once

#include <QObject>

class QHBoxLayout;
class QWidget;

namespace quorin {

class ClickButton;
class RichSlider;

// The "撤销" and "重做" buttons of the toolbar and the keys Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y
// for the edit history. A button is disabled while there is nothing to undo or redo and
// names the step in its tooltip ("撤销：FL 频段8 增益"), in the language the program speaks
// (after a change of language, which reaches it as a child of `home`, too). The keys act
// anywhere in the window while no dialog is open; in a box with typing not yet committed they
// undo the typing, as in any text field.
class HistoryControls : public QObject {
    Q_OBJECT

public:
    // Adds the buttons to `toolbar`; the keys work in the window of `home`.
    HistoryControls(QWidget *home, QHBoxLayout *toolbar);
    ~HistoryControls() override;

    ClickButton *undoButton() const { return _undo; }
    ClickButton *redoButton() const { return _redo; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _refresh();
    void _act(bool undo);

    QWidget *_home;
    ClickButton *_undo = nullptr;
    ClickButton *_redo = nullptr;
};

// Makes each drag of the slider's thumb, press to release, one step of the history, however
// many values it passes on the way.
void oneStepPerDrag(RichSlider *slider);

} // namespace quorin
