#include "quorin/ui/shared/history_controls.h"

#include "quorin/core/editing/history.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/rich_slider.h"
#include "quorin/ui/shared/modal_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/style.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

#include <memory>
#include <optional>

namespace quorin {
namespace {

// The platform's keys for undo and redo, and on every platform Ctrl+Z for undo and
// Ctrl+Shift+Z and Ctrl+Y for redo, the keys the program has always taken.
QList<QKeySequence> keysFor(QKeySequence::StandardKey key, QList<QKeySequence> promised)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    for (const auto &sequence : promised) {
        if (!keys.contains(sequence))
            keys.append(sequence);
    }
    return keys;
}

const QList<QKeySequence> &undoKeys()
{
    static const QList<QKeySequence> keys =
        keysFor(QKeySequence::Undo, {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    return keys;
}

const QList<QKeySequence> &redoKeys()
{
    static const QList<QKeySequence> keys =
        keysFor(QKeySequence::Redo, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                     QKeySequence(Qt::CTRL | Qt::Key_Y)});
    return keys;
}

bool isHistoryKey(const QKeyEvent &event)
{
    const QKeySequence pressed(event.keyCombination());
    return undoKeys().contains(pressed) || redoKeys().contains(pressed);
}

} // namespace

HistoryControls::HistoryControls(QWidget *home, QHBoxLayout *toolbar)
    : QObject(home)
    , _home(home)
{
    QWidget *parent = toolbar->parentWidget();
    _undo = static_cast<ClickButton *>(makeClickButton(
        tr("撤销"), [this] { _act(true); }, parent));
    _redo = static_cast<ClickButton *>(makeClickButton(
        tr("重做"), [this] { _act(false); }, parent));
    _undo->setObjectName("undoButton");
    _redo->setObjectName("redoButton");
    toolbar->addWidget(_undo);
    toolbar->addWidget(_redo);

    for (const auto &keys : undoKeys())
        connect(new QShortcut(keys, home), &QShortcut::activated, this, [this] { _act(true); });
    for (const auto &keys : redoKeys())
        connect(new QShortcut(keys, home), &QShortcut::activated, this, [this] { _act(false); });
    // A text box claims these keys for its own undo even with nothing typed; then they are
    // the history's.
    qApp->installEventFilter(this);

    auto *watch = new NotifierWatch(this, [this] { _refresh(); });
    watch->watch(History::instance());
    watch->rebuildNow();
}

HistoryControls::~HistoryControls()
{
    qApp->removeEventFilter(this);
}

bool HistoryControls::event(QEvent *event)
{
    // The home page passes a change of language on to its children, this one among them.
    if (event->type() == QEvent::LanguageChange)
        _refresh();
    return QObject::event(event);
}

bool HistoryControls::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *edit = qobject_cast<QLineEdit *>(watched);
        if (edit && !edit->isModified() && edit->window() == _home->window() &&
            isHistoryKey(*static_cast<QKeyEvent *>(event))) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HistoryControls::_refresh()
{
    // The step names are asked for each time: they come in the language the program speaks now.
    const auto show = [](ClickButton *button, const QString &verb, const QString &named, bool can,
                         const std::string &name) {
        setButtonText(button, verb);
        button->setEnabled(can);
        button->setToolTip(can ? named.arg(QString::fromStdString(name)) : QString());
    };
    show(_undo, tr("撤销"), tr("撤销：%1"), History::canUndo(), History::undoName());
    show(_redo, tr("重做"), tr("重做：%1"), History::canRedo(), History::redoName());
}

void HistoryControls::_act(bool undo)
{
    // A dialog asks something about the parameters as they are: they stay.
    if (!ModalDialog::openDialogs(ModalDialog::hostOf(_home)).isEmpty())
        return;
    if (undo)
        History::undo();
    else
        History::redo();
    _refresh();
}

void oneStepPerDrag(RichSlider *slider)
{
    // The step lives as long as the slider's watcher: a slider taken away mid-drag ends it.
    auto step = std::make_shared<std::optional<History::Step>>();
    slider->setDragWatcher([step](bool dragging) {
        if (dragging)
            step->emplace();
        else
            step->reset();
    });
}

} // namespace quorin
