// The Norvane program as it runs, with its real application module and the
// simulated amplifier, closed by its user at one moment: driven there with
// real mouse and key events on the real widgets, then the window closed, and
// the program left to return from main as it does.
//
//   close_test MOMENT     MOMENT: one of the names in `moments` below
//
// Exit status: the program's (0 after closing; a crash or a sanitizer
// report on the way out makes it non-zero), 3 when the moment was never
// reached, 4 when the window did not close (also after the question about
// unsaved changes was answered), 2 for an unknown moment. Log
// lines are dropped unless NORVANE_TEST_LOG is set.

#include "engine/log.h"
#include "host/program.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Generous: the machines running the tests are shared and loaded; waits end
// as soon as their condition holds.
constexpr int timeout = 60000;
constexpr int notReached = 3;
constexpr int notClosed = 4;

// Runs the event loop until `condition` holds (true) or `limit` ms have
// passed (false). Unlike QTest::qWaitFor it never sleeps between turns: the
// program runs as fast as in its own event loop.
bool waitUntil(const std::function<bool()> &condition, int limit)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(limit);
    while (!condition()) {
        if (!deadline.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The visible widget under `root` whose accessible name is `name`.
QWidget *findNamed(QWidget *root, const QString &name)
{
    for (auto *widget : root->findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->accessibleName() == name)
            return widget;
    }
    return nullptr;
}

// The visible widget under `root` of the module's class `className`
// ("quorin::InitDialog"); the module's classes are known here by name only.
QWidget *findOfClass(QWidget *root, const char *className)
{
    for (auto *widget : root->findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->inherits(className))
            return widget;
    }
    return nullptr;
}

bool anyDialogOpen(QWidget *root)
{
    for (auto *widget : root->findChildren<QWidget *>(QStringLiteral("modalBarrier"))) {
        if (widget->isVisible())
            return true;
    }
    return false;
}

void click(QWidget *widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

void click(QWidget *widget)
{
    click(widget, widget->rect().center());
}

// The list of files a file dialog shows (as a list or in detail).
QAbstractItemView *fileView(QFileDialog *dialog)
{
    for (auto *view : dialog->findChildren<QAbstractItemView *>()) {
        if (view->isVisible() &&
            (view->objectName() == "listView" || view->objectName() == "treeView"))
            return view;
    }
    return nullptr;
}

// The row of the file `name` in the folder a file dialog shows, once the
// dialog has read the folder; invalid until then.
QModelIndex fileRow(QAbstractItemView *view, const QString &name)
{
    const QModelIndex folder = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(folder); ++row) {
        const QModelIndex file = view->model()->index(row, 0, folder);
        if (file.data().toString() == name)
            return file;
    }
    return {};
}

// Answers the next file dialog as a user does: clicks the file `name` in
// the folder it shows (an empty `name` keeps the dialog's suggestion), then
// its accepting button. The dialog runs its own event loop inside the tap
// that opened it, so the answer waits for it from a timer.
void answerNextFileDialog(const QString &name)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *buttons =
            dialog == nullptr ? nullptr : dialog->findChild<QDialogButtonBox *>("buttonBox");
        if (buttons == nullptr || !buttons->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QAbstractButton *accept = nullptr;
        for (auto *button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                accept = button;
        }
        const bool answered = waitUntil(
            [&] {
                if (name.isEmpty())
                    return true;
                auto *files = fileView(dialog);
                const QModelIndex file = files == nullptr ? QModelIndex() : fileRow(files, name);
                if (!file.isValid())
                    return false;
                click(files->viewport(), files->visualRect(file).center());
                return true;
            },
            timeout);
        if (answered && accept != nullptr &&
            waitUntil([accept] { return accept->isEnabled(); }, timeout))
            click(accept);
        else
            dialog->reject();
    });
    poll->start(10);
}

// Counts the widgets of the module's class `className` that show, the
// moment they show, however briefly they stay.
class ShownCount : public QObject {
public:
    explicit ShownCount(const char *className)
        : _className(className)
    {
        qApp->installEventFilter(this);
    }

    int count() const { return _count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits(_className))
            ++_count;
        return false;
    }

private:
    const char *_className;
    int _count = 0;
};

// Drives the program's window to one moment of its use. Every step returns
// false, after saying which, when what it waits for does not happen.
class Driver {
public:
    explicit Driver(QMainWindow &window)
        : _window(window)
    {}

    // Taps the button named `name` once it shows, and waits for `taken`.
    bool tap(const QString &name, const std::function<bool()> &taken)
    {
        QWidget *button = nullptr;
        if (!waitFor([&] { return (button = findNamed(&_window, name)) != nullptr; }, name))
            return false;
        click(button);
        return waitFor(taken, "the tap on " + name);
    }

    bool waitFor(const std::function<bool()> &condition, const QString &what)
    {
        return waitUntil(condition, timeout) || fail(what);
    }

    // The connection dialog, open and listing the amplifier.
    bool scan()
    {
        // The button ignores taps until the plugin said Bluetooth is there.
        const bool opened = waitUntil(
            [this] {
                if (auto *button = findNamed(&_window, "连接"); button != nullptr && !device())
                    click(button);
                return device() != nullptr;
            },
            timeout);
        return (opened || fail("the connection dialog")) &&
               waitFor([this] { return list() != nullptr && list()->count() > 0; },
                       "the amplifier in the list");
    }

    // Taps the amplifier in the connection dialog.
    bool pick()
    {
        if (!scan())
            return false;
        click(list()->viewport(), list()->visualItemRect(list()->item(0)).center());
        return true;
    }

    // Connected to an amplifier that asks no password, its parameters loaded
    // (the initialisation dialog came and went).
    bool connect()
    {
        const ShownCount init("quorin::InitDialog");
        return pick() && waitFor(
                             [&] {
                                 return init.count() > 0 && !anyDialogOpen(&_window) &&
                                        findNamed(&_window, "断开") != nullptr;
                             },
                             "the connection");
    }

    bool passwordPrompt()
    {
        if (!pick())
            return false;
        QLineEdit *field = nullptr;
        if (!waitFor(
                [&] {
                    field = device() == nullptr ? nullptr : device()->findChild<QLineEdit *>();
                    return field != nullptr && field->isVisible();
                },
                "the password prompt"))
            return false;
        QTest::keyClicks(field, "123");
        return true;
    }

    bool parameterLoad()
    {
        return pick() && waitFor(
                             [this] {
                                 auto *init = findOfClass(&_window, "quorin::InitDialog");
                                 auto *bar =
                                     init == nullptr ? nullptr : init->findChild<QProgressBar *>();
                                 return bar != nullptr && bar->value() > bar->minimum() &&
                                        bar->value() < bar->maximum();
                             },
                             "the parameter load under way");
    }

    // Exports the loaded parameters, then imports that file.
    bool import()
    {
        if (!connect() || !_folder.isValid())
            return false;
        // The export dialog suggests a.tuner in the working folder.
        QDir::setCurrent(_folder.path());
        const QString path = _folder.filePath("a.tuner");
        answerNextFileDialog({});
        if (!tap("保存", [&] { return QFile::exists(path); }))
            return false;
        answerNextFileDialog("a.tuner");
        return tap("导入",
                   [this] { return findOfClass(&_window, "quorin::ImportDialog") != nullptr; });
    }

    // Presses on a band marker of the curve and drags it; the button stays
    // down.
    bool curveDrag()
    {
        if (!connect())
            return false;
        QWidget *curve = nullptr;
        if (!tap("EQ分频", [&] {
                curve = _window.findChild<QWidget *>("equalizerCurve");
                return curve != nullptr && curve->isVisible();
            }))
            return false;
        // The markers of untouched bands lie on the 0 dB line, which the
        // graph draws a quarter of the way down its +10 .. -30 dB scale
        // between its margins of 30 (top) and 25 (bottom) pixels. A press
        // within a few pixels of a marker grabs it; the grabbed band's gain
        // box follows the drag.
        const int zeroDecibels = 30 + (curve->height() - 55) / 4;
        for (int x = 25; x < curve->width() - 20; x += 4) {
            const QPoint press(x, zeroDecibels);
            const QPoint moved = press - QPoint(0, 40);
            const QStringList before = gains();
            QTest::mousePress(curve, Qt::LeftButton, {}, press);
            QTest::mouseMove(curve, moved);
            QCoreApplication::sendPostedEvents();
            if (gains() != before)
                return true;
            QTest::mouseRelease(curve, Qt::LeftButton, {}, moved);
        }
        return fail("a band marker to drag");
    }

    bool dialog()
    {
        return connect() && tap("写入DSP", [this] { return anyDialogOpen(&_window); });
    }

private:
    bool fail(const QString &what)
    {
        std::fprintf(stderr, "close_test: waited in vain for %s\n", what.toUtf8().constData());
        return false;
    }

    QWidget *device() const { return findOfClass(&_window, "quorin::DeviceDialog"); }

    QListWidget *list() const
    {
        return device() == nullptr ? nullptr : device()->findChild<QListWidget *>();
    }

    // What the equalizer page's gain boxes show.
    QStringList gains() const
    {
        QStringList texts;
        for (auto *field : _window.findChildren<QLineEdit *>()) {
            if (field->objectName().startsWith("gain-"))
                texts << field->text();
        }
        return texts;
    }

    QMainWindow &_window;
    QTemporaryDir _folder;
};

struct Moment {
    const char *name;
    // The simulated amplifier's options.
    const char *amplifier;
    std::function<bool(Driver &)> reach;
};

const Moment moments[] = {
    {"starting", "", [](Driver &) { return true; }},
    {"scanning", "", [](Driver &driver) { return driver.scan(); }},
    // The link comes up only after the latency.
    {"connecting", "latency=500", [](Driver &driver) { return driver.pick(); }},
    {"password", "password=123456", [](Driver &driver) { return driver.passwordPrompt(); }},
    // Paced indications: the load takes about six seconds.
    {"parameter-load", "interval=10", [](Driver &driver) { return driver.parameterLoad(); }},
    // The moments after the load need no paced load.
    {"import", "interval=0", [](Driver &driver) { return driver.import(); }},
    {"curve-drag", "interval=0", [](Driver &driver) { return driver.curveDrag(); }},
    {"dialog", "interval=0", [](Driver &driver) { return driver.dialog(); }},
};

} // namespace

int main(int argc, char **argv)
{
    const Moment *moment = nullptr;
    for (const Moment &candidate : moments) {
        if (argc == 2 && std::string(argv[1]) == candidate.name)
            moment = &candidate;
    }
    if (moment == nullptr) {
        std::fprintf(stderr, "usage: close_test MOMENT (starting, scanning, connecting, password, "
                             "parameter-load, import, curve-drag, dialog)\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("NORVANE_TEST_LOG"))
        engine::setLogSink([](std::string_view) {});

    host::HostArguments arguments;
    arguments.simulateOptions = moment->amplifier;
    host::ProgramSetup setup;
    setup.modulePath = QStringLiteral(APPLICATION_MODULE);
    bool reached = false;
    setup.started = [moment, &reached](QMainWindow &window) {
        Driver driver(window);
        reached = moment->reach(driver);
        window.close();
        // With changes not yet written to a mode (a dragged marker), the
        // program asks first; the user has them written, and the window
        // closes once they have left for the amplifier. During an import it
        // asks too; the user stops the import.
        if (window.isVisible()) {
            QCoreApplication::sendPostedEvents();
            const bool importing = findNamed(&window, "停止导入并关闭") != nullptr;
            driver.tap(importing ? "停止导入并关闭" : "写入模式1",
                       [&window] { return !window.isVisible(); });
        }
        // A window that refuses to close would keep the program running
        // until the test's time limit.
        if (window.isVisible()) {
            std::fprintf(stderr, "close_test: the window stayed open\n");
            QCoreApplication::exit(notClosed);
        }
    };
    // Qt sees the program name only.
    int qtArgc = 1;
    const int status = host::runProgram(qtArgc, argv, arguments, setup);
    return reached ? status : notReached;
}
