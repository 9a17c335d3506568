// The input/output page and its three routing views against the simulated amplifier, through
// the real plugin channels, with real mouse, key and drag events on real widgets.

#include "quorin/core/models/device.h"
#include "quorin/core/models/frequency_mix.h"
#include "quorin/core/models/mix.h"
#include "quorin/core/models/noise.h"
#include "quorin/core/models/source.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/controls/arrow_check_button.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/level_digit_box.h"
#include "quorin/ui/controls/percent_digit_box.h"
#include "quorin/ui/controls/rich_slider.h"
#include "quorin/ui/controls/rounded_check_button.h"
#include "quorin/ui/input_output/input_output_page.h"
#include "quorin/ui/input_output/route_cards.h"
#include "quorin/ui/input_output/route_drop_area.h"
#include "quorin/ui/input_output/route_fragment.h"
#include "quorin/ui/input_output/route_source_card.h"
#include "quorin/ui/shared/modal_dialog.h"
#include "tests/ui/support/language_check.h"
#include "tests/ui/support/ui_test_support.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStyleOptionButton>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>

#include <memory>

using namespace quorin;
using ui_test::findText;

namespace {

// Milliseconds. This is an upper limit: the QTRY checks poll and go on as soon as their condition
// holds, so a passing run does not wait it out.
constexpr int timeout = 10000;

// Takes the border colours as they are now, in output order, so a test can keep the state at one
// moment of a drag and compare all outputs in one go with allBorders().
QList<QColor> borders(const RouteFragment *fragment)
{
    QList<QColor> colors;
    for (int output = 0; output < channelCount; ++output)
        colors << fragment->dropArea(output)->borderColor();
    return colors;
}

QList<QColor> allBorders(const QColor &color)
{
    return QList<QColor>(channelCount, color);
}

// Expected in two places: the borders of the drop areas while a drag is under way, and the text of
// a phase switch that cannot be used.
constexpr QColor grey(0x9E, 0x9E, 0x9E);

// Replaces what a level or percent box shows by `text` and presses Enter.
void typeInto(QWidget *box, const QString &text)
{
    auto *field = box->findChild<QLineEdit *>();
    // A failing check returns from this helper alone; the test that called it is marked as failed
    // but runs on.
    QVERIFY(field != nullptr);
    field->setFocus();
    field->selectAll();
    // Backspace removes the selected text, so an empty `text` leaves an empty field to be
    // confirmed. The noise gate test relies on that to clear the time.
    QTest::keyClick(field, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Presses on a source card (or at `at` on one of its children) and moves the pointer past the
// drag distance with the button held: the view's drag runner takes over from there.
void dragFrom(QWidget *widget, QPoint at)
{
    // Three times the distance at which Qt counts a movement as a drag: with a distance of 10 the
    // pointer goes 30 pixels straight down.
    const QPoint to = at + QPoint(0, 3 * QApplication::startDragDistance());
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    // Built by hand because a movement names no button of its own: button() is NoButton, while
    // buttons() says that the left one is still held.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // sendEvent() returns once the event has been handled, so a drag runner started by this
    // movement has finished before the release below is sent.
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

void dragFrom(RouteSourceCard *card)
{
    // The middle of the card, 6 pixels below its top edge, in the card's own coordinates.
    dragFrom(card, QPoint(card->width() / 2, 6));
}

// Tells whether the area would take the data. A drag enter event starts out as ignored, so the
// result is true only if a handler accepted it.
bool sendDragEnter(QWidget *area, const QMimeData *data)
{
    QDragEnterEvent event(area->rect().center(), Qt::CopyAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(area, &event);
    return event.isAccepted();
}

// Ends a hover begun by sendDragEnter(), without a drop.
void sendDragLeave(QWidget *area)
{
    QDragLeaveEvent event;
    QApplication::sendEvent(area, &event);
}

// A notch of the wheel over the middle of a widget, as the window system delivers it (Qt then
// passes an event the widget does not take on to its parents).
void wheelOver(QWidget *target, int angleDeltaY)
{
    // The centre is worked out in the widget's coordinates and mapped to the screen, since a wheel
    // event carries both positions.
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // notify() is called directly because sendEvent() would clear the spontaneous mark set on the
    // line above.
    QApplication::instance()->notify(target, &event);
}

// While it exists, the page's own texts read three times over: a language whose words are
// longer.
class LongerWords : public QTranslator {
public:
    // Installing a translator makes Qt announce a language change, which is what the widgets react
    // to. It must be installed before the page's texts can read differently.
    LongerWords() { QCoreApplication::installTranslator(this); }
    // Removing it announces a second language change, so destroying the object is enough to bring
    // the former texts back.
    ~LongerWords() override { QCoreApplication::removeTranslator(this); }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means "no translation here": Qt then asks the next translator and in the
        // end falls back to the source text. Texts of other contexts therefore stay as they were.
        return QByteArray(context) == "quorin::InputOutputPage" ? QString(source).repeated(3)
                                                                : QString();
    }
    // The base class reports a translator that loaded no file as empty, and installTranslator()
    // turns an empty one away without announcing a language change.
    bool isEmpty() const override { return false; }
};

// Qt hands a drop to the widget that accepted the last drag enter, so sendDragEnter() has to come
// first.
void sendDrop(QWidget *area, const QMimeData *data)
{
    QDropEvent event(QPointF(area->rect().center()), Qt::CopyAction, data, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area, &event);
}

} // namespace

// Each data row gets a new window and page from init(), but the session, the amplifier and the
// program's stores live through the whole suite. A test therefore sets the values it starts from
// instead of counting on defaults. Most checks look at two places: the program's own store, which
// changes at once, and the amplifier, which follows later and is polled.
class InputOutputPageTest : public QObject {
    Q_OBJECT

private:
    // The state the simulated amplifier holds, as opposed to the program's copy in Mix, Volume,
    // Noise and the like. The QTRY checks call this anew at each poll.
    const simulated::Globals &globals() { return _session.amplifier().globals(); }

    // Percentages are kept by kind, then input, then output. The kinds are 0 for high-level, 1 for
    // low-level and 2 for digital, the same numbers as the tabs.
    int amplifierPercent(int kind, int input, int output)
    {
        return globals().mixes.at(kind).percent.at(input).at(output);
    }

    // Frames reach the amplifier in order: once a master volume change arrived, every frame
    // sent before it has arrived too.
    void fence()
    {
        // The value sent must differ from the one the amplifier holds, or the wait below would end
        // at once on the old value. Starting from -1 it sends -2, the next call sends -1 again.
        // The master volume is left at one of these two, so a test that depends on it sets it
        // first.
        const int next = globals().masterVolume == -1 ? -2 : -1;
        Volume::setMaster(next);
        QTRY_COMPARE_WITH_TIMEOUT(globals().masterVolume, next, timeout);
    }

    // Switches by a real click. The tab number must change at once, while the view may take a
    // moment to become visible. Calling it for the tab already shown is fine.
    void showTab(int tab)
    {
        QTest::mouseClick(_page->tabButton(tab), Qt::LeftButton);
        QCOMPARE(_page->currentTab(), tab);
        QTRY_VERIFY_WITH_TIMEOUT(_page->routeFragment(tab)->isVisible(), timeout);
    }

    // Sets one starting percentage and returns once both the amplifier and the page have it, so
    // that a later check cannot be met by an earlier state. A percentage of 0 clears the route.
    void route(int kind, int input, int output, int percent)
    {
        Mix::setPercentage(kind, input, output, percent);
        QTRY_COMPARE_WITH_TIMEOUT(amplifierPercent(kind, input, output), percent, timeout);
        // A card stands for a route above 0: with 40 both sides are true once the card exists,
        // with 0 both are false once it is gone.
        QTRY_COMPARE_WITH_TIMEOUT(_page->routeFragment(kind)->dropArea(output)->card(input) !=
                                      nullptr,
                                  percent > 0, timeout);
    }

    ui_test::Session _session{timeout};
    std::unique_ptr<QWidget> _window;
    // Owned by _window as its child widget, hence a plain pointer that is good only between init()
    // and cleanup().
    InputOutputPage *_page = nullptr;

private slots:
    // One connection for the whole suite: the program's shell connects to the simulated
    // amplifier, and the page under test stands in a window of its own.
    void initTestCase()
    {
        _session.start();
        _session.connect();
        // Routing can be edited only while mixing is enabled. If this fails, Qt Test runs none of
        // the test functions.
        QVERIFY(DataCenter::instance().mixEnabled);
    }

    void init()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 640);
        _page = new InputOutputPage(_window.get());
        // The window has no layout, so the page has to be given the window's size by hand.
        _page->resize(1280, 640);
        _window->show();
        // Tests look at visibility, positions and grabbed pictures, which need a window that is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup()
    {
        // Destroys the page along with the window, so the pointer is cleared right after.
        _window.reset();
        _page = nullptr;
        // readOnlyWithoutMixing() turns mixing off. It is turned on again here and not at the end
        // of that test, because a failed check returns early from the test while cleanup() still
        // runs.
        if (!DataCenter::instance().mixEnabled) {
            DataCenter::instance().mixEnabled = true;
            Device::notify();
        }
    }

    void cleanupTestCase()
    {
        _session.disconnect();
        _session.close();
    }

    void dropSourceCardOnOutput_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        // The percentage the route has before the drop. The row with 40 shows that dropping on an
        // output already fed raises the route to 100.
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("fromPhaseSwitch");
        QTest::newRow("high-level 5R onto 6R") << 0 << 9 << 11 << 0 << false;
        QTest::newRow("low-level RR onto CL fed at 40 %") << 1 << 3 << 4 << 40 << false;
        QTest::newRow("digital FR onto FL") << 2 << 1 << 0 << 0 << false;
        // Here the press lands on the phase switch inside the card: the movement has to become a
        // drag and must not flip the phase.
        QTest::newRow("grabbed by the phase switch") << 0 << 2 << 3 << 0 << true;
    }
    void dropSourceCardOnOutput()
    {
        QFETCH(int, kind);
        QFETCH(int, input);
        QFETCH(int, output);
        QFETCH(int, before);
        QFETCH(bool, fromPhaseSwitch);
        showTab(kind);
        route(kind, input, output, before);
        auto *fragment = _page->routeFragment(kind);

        std::optional<RouteDragItem> carried;
        QList<QColor> whileDragging;
        QList<QColor> whileOver;
        bool accepted = false;
        // The runner takes the place of the drag loop. It gets the prepared drag, plays the
        // pointer's part by entering and dropping at once, and returns the action a finished drag
        // would give. It writes to this function's local variables, so the drag must happen before
        // the function ends.
        fragment->setDragRunner([&](QDrag &drag) {
            carried = decodeRouteItem(drag.mimeData());
            // Taken before any area is entered, to tell the colour of a drag under way from the
            // colour while hovering.
            whileDragging = borders(fragment);
            accepted = sendDragEnter(fragment->dropArea(output), drag.mimeData());
            whileOver = borders(fragment);
            sendDrop(fragment->dropArea(output), drag.mimeData());
            return Qt::CopyAction;
        });
        auto *source = fragment->sourceCard(input);
        // Read before the drag so that the phase can be compared afterwards, whichever state it
        // was in.
        const bool phaseBefore = Mix::instance().phase(kind, input);
        if (fromPhaseSwitch)
            dragFrom(source->phaseSwitch(), source->phaseSwitch()->rect().center());
        else
            dragFrom(source);

        // Empty if the runner was not called or the data could not be decoded. It is checked first
        // because the lines below look into it.
        QVERIFY(carried.has_value());
        QCOMPARE(Mix::instance().phase(kind, input), phaseBefore);
        QCOMPARE(carried->mixKind, kind);
        QCOMPARE(carried->input, input);
        QVERIFY(accepted);
        QCOMPARE(whileDragging, allBorders(grey));
        // Hovering over one output turns the borders of all outputs red, not just the one under
        // the pointer.
        QCOMPARE(whileOver, allBorders(Qt::red));
        // Once the runner has returned, the view must have left both its dragging and its
        // accepting state.
        QVERIFY(!fragment->dragging());
        QVERIFY(!fragment->accepting());
        QCOMPARE(borders(fragment), allBorders(Qt::transparent));
        // The store has the new value as soon as the drop is handled. The amplifier and the card
        // come later, so those two are polled.
        QCOMPARE(Mix::instance().percentage(kind, input, output), 100);
        QTRY_COMPARE_WITH_TIMEOUT(amplifierPercent(kind, input, output), 100, timeout);
        RouteInputCard *card = nullptr;
        // The assignment inside the condition keeps the card found by the last poll for the check
        // that follows.
        QTRY_VERIFY_WITH_TIMEOUT((card = fragment->dropArea(output)->card(input)) != nullptr,
                                 timeout);
        QCOMPARE(card->percentBox()->value(), 100);
    }

    void dragReleasedOutsideSendsNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("high-level") << 0;
        QTest::newRow("low-level") << 1;
        QTest::newRow("digital") << 2;
    }
    void dragReleasedOutsideSendsNothing()
    {
        QFETCH(int, kind);
        showTab(kind);
        // Starting from 0 makes the final zeros meaningful: a route set by mistake would show as
        // another value.
        route(kind, 0, 5, 0);
        auto *fragment = _page->routeFragment(kind);
        QList<QColor> afterLeaving;
        fragment->setDragRunner([&](QDrag &drag) {
            sendDragEnter(fragment->dropArea(5), drag.mimeData());
            sendDragLeave(fragment->dropArea(5));
            // After the pointer has left, the drag is still going on, so the borders must be back
            // to grey and not yet transparent.
            afterLeaving = borders(fragment);
            return Qt::IgnoreAction;
        });
        dragFrom(fragment->sourceCard(0));
        QCOMPARE(afterLeaving, allBorders(grey));
        QCOMPARE(borders(fragment), allBorders(Qt::transparent));
        // That nothing was sent cannot be polled for. Once the fence has passed, a change sent
        // during the drag would have reached the amplifier.
        fence();
        QCOMPARE(Mix::instance().percentage(kind, 0, 5), 0);
        QCOMPARE(amplifierPercent(kind, 0, 5), 0);
    }

    // What is dropped is outside input: only an input of the view's own group routes.
    void droppedDataIsChecked_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("payload");
        // Whether the area takes the data on entering. This is separate from `routed`, since data
        // may be let in and still route nothing.
        QTest::addColumn<bool>("enters");
        QTest::addColumn<int>("routed"); // the high-level input set to 100 %, or -1
        // The payload is the kind and the input joined by a comma: "0,5" is high-level input 5, so
        // that input goes to 100 % on the output.
        QTest::newRow("high-level CR") << routeMimeType << QByteArray("0,5") << true << 5;
        // Well-formed and an existing input, so the area lets it in, but it belongs to the
        // low-level group and the drop on a high-level view must leave everything as it was.
        QTest::newRow("input of another group") << routeMimeType << QByteArray("1,2") << true << -1;
        QTest::newRow("input beyond the group")
            << routeMimeType << QByteArray("0,10") << false << -1;
        QTest::newRow("negative input") << routeMimeType << QByteArray("0,-1") << false << -1;
        QTest::newRow("no such kind") << routeMimeType << QByteArray("3,0") << false << -1;
        QTest::newRow("blank inside") << routeMimeType << QByteArray("0, 1") << false << -1;
        QTest::newRow("extra field") << routeMimeType << QByteArray("0,1,2") << false << -1;
        QTest::newRow("empty") << routeMimeType << QByteArray() << false << -1;
        QTest::newRow("plain text") << "text/plain" << QByteArray("0,5") << false << -1;
    }
    void droppedDataIsChecked()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, payload);
        QFETCH(bool, enters);
        QFETCH(int, routed);
        const int output = 7;
        // Clears the whole output without waiting for each input; the one fence after the loop
        // covers all these changes.
        for (int input = 0; input < highInputCount; ++input)
            Mix::setPercentage(0, input, output, 0);
        fence();
        // The low-level routes of the same output are kept to compare with at the end, as data of
        // another group could otherwise change them unnoticed.
        std::array<std::int64_t, lowInputCount> lowBefore{};
        for (int input = 0; input < lowInputCount; ++input)
            lowBefore.at(input) = Mix::instance().percentage(1, input, output);
        auto *area = _page->routeFragment(0)->dropArea(output);
        QMimeData data;
        data.setData(format, payload);
        QCOMPARE(sendDragEnter(area, &data), enters);
        // Sent in each row, also after a refused enter; the comparisons below expect zeros
        // wherever `routed` is -1.
        sendDrop(area, &data);
        QVERIFY(!_page->routeFragment(0)->accepting());
        fence();
        for (int input = 0; input < highInputCount; ++input) {
            // With `routed` at -1 no input matches, so all of them are expected at 0. With 5,
            // input 5 alone is expected at 100.
            const int expected = input == routed ? 100 : 0;
            QCOMPARE(Mix::instance().percentage(0, input, output), expected);
            QCOMPARE(amplifierPercent(0, input, output), expected);
        }
        for (int input = 0; input < lowInputCount; ++input)
            QCOMPARE(Mix::instance().percentage(1, input, output), lowBefore.at(input));
    }

    void percentCloseAndOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("first");  // routed first, the later input
        QTest::addColumn<int>("second"); // routed second, the earlier input
        // Input 8 is routed before input 2, so cards merely added at the end would stand as 8, 2
        // and fail the order check.
        QTest::newRow("high-level") << 0 << 8 << 2;
        QTest::newRow("low-level") << 1 << 3 << 1;
        QTest::newRow("digital") << 2 << 1 << 0;
    }
    // The cards of an area stand in input order; typing a percentage and the close button
    // each send one change.
    void percentCloseAndOrder()
    {
        QFETCH(int, kind);
        QFETCH(int, first);
        QFETCH(int, second);
        const int output = 9;
        showTab(kind);
        // Routes from earlier tests outlive the page, and one left over on this output would add a
        // card and upset the count of two.
        for (int input = 0; input < inputCount(kind); ++input)
            route(kind, input, output, 0);
        route(kind, first, output, 30);
        route(kind, second, output, 60);
        auto *area = _page->routeFragment(kind)->dropArea(output);
        QCOMPARE(area->cards().size(), 2);
        QCOMPARE(area->cards().at(0)->input(), second);
        QCOMPARE(area->cards().at(1)->input(), first);
        // The list order alone is not enough: the card of the later input must also stand lower on
        // the screen.
        QVERIFY(area->cards().at(1)->y() > area->cards().at(0)->y());
        // NORVANE_SCREENSHOT_DIR=folder keeps a picture of each view with two inputs routed.
        if (const QString folder = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
            !folder.isEmpty()) {
            // The file number is the kind, so the three rows write routing_0.png to routing_2.png.
            QVERIFY(_window->grab().save(folder + QStringLiteral("/routing_%1.png").arg(kind)));
        }

        typeInto(area->card(first)->percentBox(), "55");
        QCOMPARE(Mix::instance().percentage(kind, first, output), 55);
        QTRY_COMPARE_WITH_TIMEOUT(amplifierPercent(kind, first, output), 55, timeout);

        // Closing a card means setting its route to 0. The card goes away later, so it is looked
        // up again at each poll and no pointer to it is kept.
        QTest::mouseClick(area->card(second)->closeButton(), Qt::LeftButton);
        QCOMPARE(Mix::instance().percentage(kind, second, output), 0);
        QTRY_COMPARE_WITH_TIMEOUT(amplifierPercent(kind, second, output), 0, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(area->card(second) == nullptr, timeout);
        QCOMPARE(area->cards().size(), 1);
        // Closing one card must leave the other one and its typed percentage alone.
        QCOMPARE(area->card(first)->percentBox()->value(), 55);
    }

    void phaseSwitch_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("input");
        QTest::newRow("high-level SWR") << 0 << 7;
        QTest::newRow("low-level FR") << 1 << 1;
        QTest::newRow("digital FL") << 2 << 0;
    }
    void phaseSwitch()
    {
        QFETCH(int, kind);
        QFETCH(int, input);
        showTab(kind);
        // Puts the phase in a known state and waits for both amplifier and page, so that the click
        // below starts from "not inverted".
        Mix::setPhase(kind, input, false);
        QTRY_COMPARE_WITH_TIMEOUT(globals().mixes.at(kind).phases.at(input), 0, timeout);
        auto *phase = _page->routeFragment(kind)->sourceCard(input)->phaseSwitch();
        QTRY_COMPARE_WITH_TIMEOUT(phase->text(), QString("正相"), timeout);
        QCOMPARE(phase->textColor(), QColor(Qt::white));

        QTest::mouseClick(phase, Qt::LeftButton);
        QVERIFY(Mix::instance().phase(kind, input));
        // The amplifier keeps the phase as 0 or 1, where 1 goes with the inverted text and its red
        // colour.
        QTRY_COMPARE_WITH_TIMEOUT(globals().mixes.at(kind).phases.at(input), 1, timeout);
        QTRY_COMPARE_WITH_TIMEOUT(phase->text(), QString("反相"), timeout);
        QCOMPARE(phase->textColor(), QColor(Qt::red));

        // The second click shows that the switch works both ways, and leaves the phase as the test
        // first set it.
        QTest::mouseClick(phase, Qt::LeftButton);
        QVERIFY(!Mix::instance().phase(kind, input));
        QTRY_COMPARE_WITH_TIMEOUT(globals().mixes.at(kind).phases.at(input), 0, timeout);
    }

    void readOnlyWithoutMixing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("high-level") << 0;
        QTest::newRow("low-level") << 1;
        QTest::newRow("digital") << 2;
    }
    void readOnlyWithoutMixing()
    {
        QFETCH(int, kind);
        showTab(kind);
        // The route and the inverted phase are set up while mixing is still on; they are the
        // values that the clicks further down must not change.
        route(kind, 1, 2, 50);
        Mix::setPhase(kind, 1, true);
        // Changing the field alone tells no one. The two notifications make the page read it
        // again, which may take a moment, hence the polling below.
        DataCenter::instance().mixEnabled = false;
        Device::notify();
        Mix::notify();
        auto *fragment = _page->routeFragment(kind);
        auto *source = fragment->sourceCard(1);
        QTRY_VERIFY_WITH_TIMEOUT(!source->editable(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!fragment->dropArea(2)->card(1)->percentBox()->isEnabled(),
                                 timeout);
        QVERIFY(!fragment->dropArea(2)->card(1)->closeButton()->isEnabled());
        // Grey takes the place of the red that an inverted phase has while it can be edited.
        QCOMPARE(source->phaseSwitch()->textColor(), grey);

        bool dragged = false;
        fragment->setDragRunner([&](QDrag &) {
            dragged = true;
            return Qt::IgnoreAction;
        });
        // The same gesture that starts a drag elsewhere must not reach the runner here.
        dragFrom(source);
        QVERIFY(!dragged);
        QVERIFY(!fragment->dragging());
        QTest::mouseClick(source->phaseSwitch(), Qt::LeftButton);
        QTest::mouseClick(fragment->dropArea(2)->card(1)->closeButton(), Qt::LeftButton);
        // Gives a change wrongly sent by one of the two clicks time to arrive before the values
        // are compared.
        fence();
        QVERIFY(Mix::instance().phase(kind, 1));
        QCOMPARE(Mix::instance().percentage(kind, 1, 2), 50);
        QCOMPARE(amplifierPercent(kind, 1, 2), 50);

        // Selecting an output stays possible.
        QTest::mouseClick(fragment->outputCard(6), Qt::LeftButton);
        QCOMPARE(DataCenter::currentMixChannel(), 6);
        QVERIFY(fragment->outputCard(6)->highlighted());
    }

    void outputSelectionIsShared()
    {
        // Starts from channel 0, so that picking channel 3 is a real change and the old highlight
        // can be seen to go.
        Selection::instance().setMixChannel(0);
        Volume::notify();
        showTab(1);
        QTest::mouseClick(_page->routeFragment(1)->outputCard(3), Qt::LeftButton);
        QCOMPARE(DataCenter::currentMixChannel(), 3);
        // The channel was picked in one view, yet all three must show it, including the two whose
        // tabs are not open.
        for (int tab = 0; tab < 3; ++tab) {
            auto *fragment = _page->routeFragment(tab);
            QTRY_VERIFY_WITH_TIMEOUT(fragment->outputCard(3)->highlighted(), timeout);
            QVERIFY(!fragment->outputCard(0)->highlighted());
        }
    }

    void sourceSelector_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("chosen");
        QTest::newRow("another entry") << 0 << 5;
        // Choosing the entry already shown must still notify and keep the source. A selector that
        // reacts only to a changed index would fail this row.
        QTest::newRow("the entry already shown") << 3 << 3;
    }
    void sourceSelector()
    {
        QFETCH(int, shown);
        QFETCH(int, chosen);
        Source::set(shown);
        auto *selector = _page->sourceSelector();
        QTRY_COMPARE_WITH_TIMEOUT(selector->currentIndex(), shown, timeout);
        QTRY_COMPARE_WITH_TIMEOUT(globals().source, shown, timeout);
        int notified = 0;
        // Added after the starting source has reached both page and amplifier, so that the count
        // belongs to the choice made below.
        const auto id = Source::instance().addListener([&] { ++notified; });

        selector->showPopup();
        auto *list = selector->view();
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), timeout);
        // The entries are painted by the list and are not widgets, so the click goes to the
        // viewport, at the centre of the rectangle the list gives for that row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(chosen, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(notified > 0, timeout);
        // The listener refers to the local counter, so it must be gone before this function
        // returns.
        Source::instance().removeListener(id);
        QCOMPARE(DataCenter::instance().source, chosen);
        QTRY_COMPARE_WITH_TIMEOUT(globals().source, chosen, timeout);
        QCOMPARE(selector->currentIndex(), chosen);
    }

    void wheelOverSourceSelector_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("source");
        QTest::newRow("passed over") << false << 3;
        QTest::newRow("with the focus") << true << 4;
    }
    // The wheel changes the source only once the user has picked the selector.
    void wheelOverSourceSelector()
    {
        QFETCH(bool, focused);
        Source::set(3);
        auto *selector = _page->sourceSelector();
        QTRY_COMPARE_WITH_TIMEOUT(selector->currentIndex(), 3, timeout);
        QTRY_COMPARE_WITH_TIMEOUT(globals().source, 3, timeout);
        if (focused) {
            // A widget has the keyboard focus only in the active window, so the window is
            // activated first.
            _window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(_window.get()));
            selector->setFocus(Qt::TabFocusReason);
            QVERIFY(selector->hasFocus());
        }
        // One notch is 120, and a negative value turns the wheel towards the user, to the next
        // entry: from 3 to 4 if the selector has the focus, and no change if it has not.
        wheelOver(selector, -120);
        QFETCH(int, source);
        QCOMPARE(selector->currentIndex(), source);
        QCOMPARE(DataCenter::instance().source, source);
        // Covers both rows with one comparison: where the source stays at 3, there is no change to
        // wait for.
        fence();
        QCOMPARE(globals().source, source);
    }

    void unknownSourceShowsNoEntry()
    {
        // Written straight to the store, past Source::set(), so the page has to show a number for
        // which it has no entry. Index -1 is how a combo box says that nothing is selected.
        DataCenter::instance().source = 9;
        Source::notify();
        QTRY_COMPARE_WITH_TIMEOUT(_page->sourceSelector()->currentIndex(), -1, timeout);
    }

    // The source selector widens for longer names after a change of language, and narrows
    // again, the entry shown unchanged.
    void sourceSelectorFollowsItsNames()
    {
        Source::set(5);
        auto *selector = _page->sourceSelector();
        QTRY_COMPARE_WITH_TIMEOUT(selector->currentIndex(), 5, timeout);
        const int width = selector->width();
        auto longer = std::make_unique<LongerWords>();
        // The margin of 50 pixels tells real growth from a small shift in layout.
        QTRY_VERIFY_WITH_TIMEOUT(selector->width() > width + 50, timeout);
        QCOMPARE(selector->currentIndex(), 5);
        // Destroying the translator undoes the change of language. The width must come back to
        // exactly the first value.
        longer.reset();
        QTRY_COMPARE_WITH_TIMEOUT(selector->width(), width, timeout);
    }

    void masterVolume_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::newRow("within range") << "-12" << -12;
        // The volume is held between -30 and 5: 10 becomes 5 and -45 becomes -30.
        QTest::newRow("above the top") << "10" << 5;
        QTest::newRow("below the bottom") << "-45" << -30;
    }
    void masterVolume()
    {
        QFETCH(QString, typed);
        QFETCH(int, expected);
        // Waiting for 0 in both places makes sure that the value found later comes from the typing
        // and not from an earlier fence().
        Volume::setMaster(0);
        QTRY_COMPARE_WITH_TIMEOUT(globals().masterVolume, 0, timeout);
        QTRY_COMPARE_WITH_TIMEOUT(_page->masterVolumeBox()->value(), 0.0, timeout);
        typeInto(_page->masterVolumeBox(), typed);
        QCOMPARE(DataCenter::instance().masterVolume, expected);
        // The box must show the value that was kept, not the one typed: after "10" it reads 5.
        QTRY_COMPARE_WITH_TIMEOUT(_page->masterVolumeBox()->value(), double(expected), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(globals().masterVolume, expected, timeout);
    }

    // A user tells at a glance whether the noise gate is on, and the source
    // drop-down sits dark in the dark bar like the mode selector.
    void checksAndSourceReadAtAGlance()
    {
        // Counts pixels with a lightness below 100 on Qt's scale from 0 to 255.
        const auto darkPixels = [](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
            }
            return count;
        };
        for (QCheckBox *check : {_page->noiseGateCheck(), _page->noiseSlaveCheck()}) {
            QStyleOptionButton option;
            option.initFrom(check);
            const QRect box =
                check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
            check->setChecked(false);
            const int unchecked = darkPixels(check->grab(box).toImage());
            check->setChecked(true);
            const int checked = darkPixels(check->grab(box).toImage());
            // More than 10 additional dark pixels are asked for, so that a faint difference
            // between the two states does not pass.
            QVERIFY2(checked > unchecked + 10, qPrintable(check->text()));
        }
        const QImage source = _page->sourceSelector()->grab().toImage();
        // More than half of the selector's whole picture has to be dark.
        QVERIFY(darkPixels(source) > source.width() * source.height() / 2);
    }

    // Every input on one output: that drop area scrolls, its arrow keeps a
    // shaft, and only it makes room for a scroll bar.
    void overfullDropAreaScrollsAlone()
    {
        showTab(0);
        auto *fragment = _page->routeFragment(0);
        for (int input = 0; input < fragment->inputCount(); ++input)
            Mix::setPercentage(0, input, 0, 100);
        QTRY_COMPARE_WITH_TIMEOUT(fragment->dropArea(0)->cards().size(), fragment->inputCount(),
                                  timeout);
        // Looks for a vertical scroll bar that is visible, as a scrolling area may own hidden ones
        // as well.
        const auto scrollBarShown = [](const QWidget *area) {
            const auto bars = area->findChildren<QScrollBar *>();
            return std::any_of(bars.begin(), bars.end(), [](const QScrollBar *bar) {
                return bar->orientation() == Qt::Vertical && bar->isVisible();
            });
        };
        QTRY_VERIFY(scrollBarShown(fragment->dropArea(0)));
        // The arrow class has no meta-object of its own: findChildren would
        // take every button.
        QList<ArrowCheckButton *> arrows;
        for (auto *button : fragment->findChildren<QAbstractButton *>()) {
            if (auto *arrow = dynamic_cast<ArrowCheckButton *>(button))
                arrows << arrow;
        }
        // One arrow for each of the 12 outputs. Without this count, the height check below would
        // also pass on an empty list.
        QCOMPARE(arrows.size(), 12);
        for (auto *arrow : arrows)
            QVERIFY2(arrow->height() >= 80, qPrintable(QString("%1 at %2, min %3, fragment %4")
                                                           .arg(arrow->height())
                                                           .arg(arrow->x())
                                                           .arg(arrow->minimumHeight())
                                                           .arg(fragment->height())));
        // Output 1 gives the normal width against which the overfull area and all the others are
        // measured.
        const int plainWidth = fragment->dropArea(1)->width();
        QVERIFY(!scrollBarShown(fragment->dropArea(1)));
        QVERIFY(fragment->dropArea(0)->width() > plainWidth);
        for (int output = 1; output < 12; ++output) {
            auto *area = fragment->dropArea(output);
            QCOMPARE(area->width(), plainWidth);
            for (auto *card : area->cards()) {
                // Distance between the middle of the card and the middle of its area, both in the
                // area's coordinates. One pixel is allowed for rounding; space kept free for a
                // scroll bar that is not there would push the cards further off.
                const int offset =
                    card->mapTo(area, card->rect().center()).x() - area->rect().center().x();
                QVERIFY2(std::abs(offset) <= 1, qPrintable(QString::number(offset)));
            }
        }
        // Takes the flood of routes away again and leaves input 0 at 100 % on this output. The
        // fence keeps these changes from arriving during the next test.
        for (int input = 0; input < fragment->inputCount(); ++input)
            Mix::setPercentage(0, input, 0, input == 0 ? 100 : 0);
        fence();
    }

    void noiseGatePerTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("high-level gate") << 0;
        QTest::newRow("low-level gate") << 1;
        QTest::newRow("digital gate") << 2;
    }
    void noiseGatePerTab()
    {
        QFETCH(int, tab);
        // Each gate gets values of its own, so that showing or changing the wrong one is noticed:
        // gate 0 has -60 and 5, gate 1 has -61 and 6, and so on, with only gate 1 switched on.
        for (int gate = 0; gate < gateCount; ++gate) {
            Noise::setOn(gate, gate == 1);
            Noise::setValue(gate, -60 - gate);
            Noise::setTime(gate, 5 + gate);
        }
        Noise::setSlave(false);
        fence();
        showTab(tab);
        QTRY_COMPARE_WITH_TIMEOUT(_page->noiseThresholdBox()->value(), double(-60 - tab), timeout);
        QCOMPARE(_page->noiseTimeBox()->value(), double(5 + tab));
        QCOMPARE(_page->noiseGateCheck()->isChecked(), tab == 1);

        typeInto(_page->noiseThresholdBox(), "-70");
        QCOMPARE(Noise::instance().value(tab), -70.0);
        typeInto(_page->noiseTimeBox(), ""); // cleared: the lowest time
        QCOMPARE(Noise::instance().time(tab), 1.0);
        QTRY_COMPARE_WITH_TIMEOUT(_page->noiseTimeBox()->value(), 1.0, timeout);
        QTest::mouseClick(_page->noiseGateCheck(), Qt::LeftButton);
        // The click flips the gate of this tab. Gate 1 was on and is now off, the others were off
        // and are now on.
        QCOMPARE(Noise::instance().isOn(tab), tab != 1);
        QTest::mouseClick(_page->noiseSlaveCheck(), Qt::LeftButton);
        QVERIFY(DataCenter::instance().noiseSlave);

        // The slave setting was the last change sent, and frames arrive in order, so once it is
        // there the gate values can be compared without polling.
        QTRY_COMPARE_WITH_TIMEOUT(globals().noiseSlave, 1, timeout);
        for (int gate = 0; gate < gateCount; ++gate) {
            const auto &sent = globals().gates.at(gate);
            QCOMPARE(sent.threshold, gate == tab ? -70 : -60 - gate);
            QCOMPARE(sent.time, gate == tab ? 1 : 5 + gate);
            // On if exactly one of two things is true: the gate began as on, or it was clicked.
            // For tab 0, gates 0 and 1 are on; for tab 1, none is.
            QCOMPARE(sent.on, (gate == 1) != (gate == tab) ? 1 : 0);
        }

        // Back on the first tab the controls show gate 0 again.
        showTab(0);
        // The expected value is read from the store, as it depends on the row: -70 if tab 0 was
        // the one edited, otherwise still -60.
        QTRY_COMPARE_WITH_TIMEOUT(_page->noiseThresholdBox()->value(), Noise::instance().value(0),
                                  timeout);
        QCOMPARE(_page->noiseTimeBox()->value(), Noise::instance().time(0));
    }

    void currentTabButtonChangesNothing()
    {
        showTab(2);
        // A second click on a checkable button could uncheck it. Here the button must stay
        // checked, and the other two unchecked.
        QTest::mouseClick(_page->tabButton(2), Qt::LeftButton);
        QCOMPARE(_page->currentTab(), 2);
        for (int tab = 0; tab < 3; ++tab)
            QCOMPARE(_page->tabButton(tab)->isChecked(), tab == 2);
        QVERIFY(_page->routeFragment(2)->isVisible());
    }

    void frequencyMixDialog_data()
    {
        QTest::addColumn<QString>("slider");
        // The amplifier holds on/off at 0, the front value at 1 and the rear value at 2.
        QTest::addColumn<int>("field"); // position in the amplifier's frequency mix
        QTest::newRow("front") << "FL/FR" << 1;
        QTest::newRow("rear") << "RL/RR" << 2;
    }
    void frequencyMixDialog()
    {
        QFETCH(QString, slider);
        QFETCH(int, field);
        FrequencyMix::turn(false);
        FrequencyMix::setFront(50);
        FrequencyMix::setRear(50);
        // The extra parentheses keep the commas inside the braces from being read as separators
        // between the macro's arguments.
        QTRY_VERIFY_WITH_TIMEOUT((globals().frequencyMix == std::array<int, 3>{0, 50, 50}),
                                 timeout);
        QTest::mouseClick(findText(_page, "混频"), Qt::LeftButton);
        ModalDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            !ModalDialog::openDialogs(_window.get()).isEmpty() &&
                (dialog = ModalDialog::openDialogs(_window.get()).first())->isVisible(),
            timeout);
        auto *control = dynamic_cast<RichSlider *>(findText(dialog, slider));
        QVERIFY(control != nullptr);
        QCOMPARE(control->value(), 50.0);

        // Each movement of a drag sends one change.
        auto *track = control->childAt(control->width() / 2, RichSlider::scaleHeadroom + 15);
        QVERIFY(track != nullptr);
        // Turns a slider value from 0 to 100 into the matching place on the track and sends a
        // mouse event there. A movement has no button of its own but the left one held; a release
        // has none held any more.
        const auto pointer = [track](QEvent::Type type, double value) {
            const QPointF at(RichSlider::positionOf(value, track->width(), 0, 100), 15);
            const auto button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const auto buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, track->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(track, &event);
        };
        // Pressing away from the handle already moves the value, from 50 to 20, before any
        // movement.
        pointer(QEvent::MouseButtonPress, 20);
        QTRY_COMPARE_WITH_TIMEOUT(globals().frequencyMix.at(field), 20, timeout);
        // Each value must arrive before the next movement is made, so a slider that reports only
        // on release would fail here.
        for (const int value : {35, 71}) {
            pointer(QEvent::MouseMove, value);
            QTRY_COMPARE_WITH_TIMEOUT(globals().frequencyMix.at(field), value, timeout);
        }
        pointer(QEvent::MouseButtonRelease, 71);
        QCOMPARE(field == 1 ? FrequencyMix::instance().front() : FrequencyMix::instance().rear(),
                 71.0);

        auto *onOff = dialog->findChild<RoundedCheckButton *>();
        QVERIFY(onOff != nullptr);
        QTest::mouseClick(onOff, Qt::LeftButton);
        QVERIFY(FrequencyMix::instance().isOn());
        QTRY_COMPARE_WITH_TIMEOUT(globals().frequencyMix.at(0), 1, timeout);
        // The button shows the new state once the dialog has been told, which may be after the
        // store has changed.
        QTRY_VERIFY_WITH_TIMEOUT(onOff->value(), timeout);

        // A change from elsewhere shows in the open dialog.
        if (field == 1)
            FrequencyMix::setFront(12);
        else
            FrequencyMix::setRear(12);
        QTRY_COMPARE_WITH_TIMEOUT(control->value(), 12.0, timeout);

        // A click beside the panel closes it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_window.get()).isEmpty(), timeout);
    }

    void followsLanguage_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("mixDialog");
        QTest::newRow("high-level routing") << 0 << false;
        QTest::newRow("low-level routing") << 1 << false;
        QTest::newRow("digital routing") << 2 << false;
        QTest::newRow("frequency-mix dialog open") << 0 << true;
    }

    // The page, its routing cards and the frequency-mix dialog follow a change of language
    // while they are shown, the views not shown too, and come back when it is undone; the
    // tab, the source shown and the open dialog stay.
    void followsLanguage()
    {
        QFETCH(int, tab);
        QFETCH(bool, mixDialog);
        Source::set(1);
        // The card, its close button and the inverted phase put texts on the page beyond its fixed
        // labels, so these are tested as well.
        route(tab, 0, 2, 100); // a card with its close button
        Mix::setPhase(tab, 1, true);
        showTab(tab);
        QTRY_COMPARE_WITH_TIMEOUT(_page->sourceSelector()->currentIndex(), 1, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(
            _page->routeFragment(tab)->sourceCard(1)->phaseSwitch()->text() == "反相", timeout);
        if (mixDialog) {
            QTest::mouseClick(findText(_page, "混频"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(ModalDialog::openDialogs(_window.get()).size(), 1, timeout);
        }
        // Taken once the source and the phase text are in place; this list must come back
        // unchanged at the end.
        const QStringList chinese = ui_test::shownTexts(_window.get());
        // Without any Chinese text to begin with, the wait for none below would prove nothing.
        QVERIFY(!ui_test::withChinese(chinese).isEmpty());

        auto english = std::make_unique<ui_test::StandInTranslation>();
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::withChinese(ui_test::shownTexts(_window.get())),
                                  QStringList(), timeout);
        QCOMPARE(_page->currentTab(), tab);
        QCOMPARE(_page->sourceSelector()->currentIndex(), 1);
        QCOMPARE(DataCenter::instance().source, 1);
        QCOMPARE(ModalDialog::openDialogs(_window.get()).size(), mixDialog ? 1 : 0);
        if (mixDialog) {
            const auto *onOff =
                ModalDialog::openDialogs(_window.get()).first()->findChild<RoundedCheckButton *>();
            // The description of the on/off button is read by assistive tools and is checked on
            // its own.
            QCOMPARE(ui_test::withChinese({onOff->accessibleDescription()}), QStringList());
        } else {
            // Goes to the next tab, with 2 leading back to 0. The texts are compared without
            // polling: the view must have followed the language before it was shown.
            showTab((tab + 1) % 3);
            QCOMPARE(ui_test::withChinese(ui_test::shownTexts(_window.get())), QStringList());
            showTab(tab);
        }
        english.reset();
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::shownTexts(_window.get()), chinese, timeout);

        if (mixDialog) {
            QTest::mouseClick(ModalDialog::openDialogs(_window.get()).first(), Qt::LeftButton, {},
                              QPoint(3, 3));
            QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_window.get()).isEmpty(), timeout);
        }
        // Phase and route live on after the page is gone, so both are put back for the tests that
        // follow.
        Mix::setPhase(tab, 1, false);
        route(tab, 0, 2, 0);
    }
};

// Supplies main() with an application object and runs the private slots. The include after it
// brings in the meta-object code, needed here because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(InputOutputPageTest)
#include "input_output_page_test.moc"
