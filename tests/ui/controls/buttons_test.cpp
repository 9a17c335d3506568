/*
 * Qt tests for the button controls: they click them, render them to images and probe single pixels
 * or small areas. Slots ending in _data fill the table of rows for the slot of the same name. The
 * value buttons report the value a tap asks for and keep their own state until their owner sets
 * it, and several tests pin this down. The images come from the render, near and whitestIn
 * helpers, so the checks tolerate small differences in font and smoothing instead of relying on
 * stored pictures.
 */
#include "quorin/ui/controls/arrow_check_button.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/images.h"
#include "quorin/ui/controls/rounded_check_button.h"

#include "control_test_support.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTranslator>
#include <memory>

using namespace controls_test;

namespace {

// The round switch's words in English, as the program's translation gives them.
class SwitchInEnglish : public QTranslator {
public:
    // Answers for the switch's own context and gives a null string for others, which lets Qt go on
    // to its next source of text. Within that context, anything other than "开" becomes "Off".
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QByteArrayView(context) != "quorin::RoundedCheckButton")
            return {};
        return QString::fromUtf8(source) == QStringLiteral("开") ? QStringLiteral("On")
                                                                 : QStringLiteral("Off");
    }
    // The base class reports empty because no file was loaded, and Qt sends no language change for
    // an empty translator.
    bool isEmpty() const override { return false; }
};

} // namespace

class ButtonsTest : public QObject {
    Q_OBJECT

private slots:
    void imagesLoadFromResources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");

        QTest::newRow("logo") << QString(quorin::images::logo) << QSize(200, 50);
        // A default QSize is invalid, which makes the test skip the size check and ask only that
        // the picture loads.
        QTest::newRow("button") << QString(quorin::images::button) << QSize();
        QTest::newRow("button_h") << QString(quorin::images::buttonHighlighted) << QSize();
        QTest::newRow("button1") << QString(quorin::images::card) << QSize();
    }

    void imagesLoadFromResources()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QPixmap picture(path);
        QVERIFY(!picture.isNull());
        if (size.isValid())
            QCOMPARE(picture.size(), size);
    }

    void checkButtonTap_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<bool>>("reports");

        QTest::newRow("unchecked asks for checked") << false << true << QList<bool>{true};
        QTest::newRow("checked asks for unchecked") << true << true << QList<bool>{false};
        QTest::newRow("disabled does nothing") << false << false << QList<bool>{};
    }

    void checkButtonTap()
    {
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        // Declared before the window, so it outlives the button whose callback points to it. The
        // window owns the button once show has made it a child.
        Reports<bool> reports;
        Window window;
        auto *button = new quorin::CheckButton("EQ", reports.callback(), checked, enabled);
        window.show(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTEST(reports.values, "reports");
        // The tap has only asked: the button still shows the old state.
        QCOMPARE(button->isChecked(), checked);
        QCOMPARE(button->height(), 32);
    }

    void checkButtonLook_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("unchecked") << false << true;
        QTest::newRow("checked") << true << true;
        QTest::newRow("disabled") << false << false;
        QTest::newRow("checked disabled") << true << false;
    }

    void checkButtonLook()
    {
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        quorin::CheckButton button("低音管理", {}, checked, enabled);
        button.resize(120, 32);
        const QImage image = render(&button);
        // The face: accent when checked; the text: white when enabled, dark grey otherwise.
        const QColor face = image.pixelColor(6, 16);
        // Comparing with checked tests both directions: the accent must be there when checked and
        // absent when not.
        QCOMPARE(near(face, QColor(0xFFF5795E), 30), checked);
        const int whitest = whitestIn(image, QRect(16, 4, 88, 24));
        // The accent's lowest channel is 0x5E = 94, so a checked face by itself stays below both
        // limits and only the text decides the result.
        QVERIFY2(enabled ? whitest > 230 : whitest < 140, qPrintable(QString::number(whitest)));
    }

    void clickButton()
    {
        int taps = 0;
        Window window;
        auto *withAction = new quorin::ClickButton("连接", [&taps] { ++taps; });
        window.show(withAction);
        QTest::mouseClick(withAction, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(withAction->height(), 32);

        // Without an action it ignores taps and looks the same.
        withAction->setAction({});
        QTest::mouseClick(withAction, Qt::LeftButton);
        QCOMPARE(taps, 1);
        quorin::ClickButton withoutAction("连接");
        // Images of different sizes are never equal, so this button first takes the size of the
        // other.
        withoutAction.resize(withAction->size());
        QCOMPARE(render(&withoutAction), render(withAction));
        // The inset leaves the border out, so the white found here belongs to the text.
        QVERIFY(whitestIn(render(&withoutAction), withoutAction.rect().adjusted(8, 6, -8, -6)) >
                230);
    }

    void roundedCheckButton_data()
    {
        QTest::addColumn<bool>("value");
        QTest::addColumn<QColor>("face");

        QTest::newRow("on") << true << quorin::RoundedCheckButton::onColor;
        QTest::newRow("off") << false << quorin::RoundedCheckButton::offColor;
    }

    void roundedCheckButton()
    {
        QFETCH(bool, value);
        QFETCH(QColor, face);
        Reports<bool> reports;
        Window window;
        auto *button = new quorin::RoundedCheckButton(value, 60, reports.callback());
        window.show(button);
        QCOMPARE(button->size(), QSize(60, 60));
        // Left of the text, inside the circle.
        QVERIFY(near(render(button).pixelColor(12, 28), face));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(reports.values, QList<bool>{!value});
        QCOMPARE(button->value(), value);
        button->setValue(!value);
        // Still the one report from the tap: setting the value from code must not call back, or an
        // owner that answers reports with setValue would loop.
        QCOMPARE(reports.values.size(), 1);
        // The same pixel must have left the old colour, so the new value is really drawn.
        QVERIFY(!near(render(button).pixelColor(12, 28), face));
    }

    // What the switch says, on its face and to assistive tools, follows a change of language
    // while it is shown.
    void roundedCheckButtonFollowsTheLanguage()
    {
        Window window;
        auto *button = new quorin::RoundedCheckButton(true, 60, {});
        window.show(button);
        QCOMPARE(button->accessibleName(), QString("开"));
        const QImage chinese = render(button);
        {
            SwitchInEnglish english;
            QCoreApplication::installTranslator(&english);
            // The language change reaches the widgets as posted events, so they have to be
            // processed before the name and the face can be checked.
            QCoreApplication::processEvents();
            QCOMPARE(button->accessibleName(), QString("On"));
            QVERIFY(render(button) != chinese);
            // A value set while the translator is active must pick its word in the new language
            // too. The switch then goes back to on, so that its final image can be compared with
            // the first.
            button->setValue(false);
            QCOMPARE(button->accessibleName(), QString("Off"));
            button->setValue(true);
            // Removed while it still exists, and the events processed, so the switch returns to
            // its source text before the checks below.
            QCoreApplication::removeTranslator(&english);
            QCoreApplication::processEvents();
        }
        QCOMPARE(button->accessibleName(), QString("开"));
        QCOMPARE(render(button), chinese);
    }

    void arrowCheckButton()
    {
        Reports<bool> reports;
        Window window;
        auto *arrow = new quorin::ArrowCheckButton(reports.callback());
        window.show(arrow);
        QCOMPARE(arrow->size(), QSize(50, 50));
        QTest::mouseClick(arrow, Qt::LeftButton);
        // A new arrow starts unchecked, so its first tap asks for true.
        QCOMPARE(reports.values, QList<bool>{true});
    }

    void arrowPainter()
    {
        QImage image(50, 120, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            // The scope ends the painter, so that drawing is finished before the pixels are read.
            QPainter painter(&image);
            quorin::ArrowPainter::paint(painter, image.size());
        }
        QCOMPARE(whitestIn(image, QRect(24, 8, 2, 1)), 255); // the head, wide at its base
        // This pixel lies towards the edge of the head, where smoothing may cover it partly, so
        // clearly lit is enough.
        QCOMPARE(whitestIn(image, QRect(20, 8, 1, 1)) > 100, true);
        QCOMPARE(whitestIn(image, QRect(24, 60, 2, 1)), 255);  // the shaft
        QCOMPARE(whitestIn(image, QRect(24, 118, 2, 2)), 255); // down to the bottom
        // The two strips span x 0 to 21 and x 28 to 49, for y from 20 to the bottom, so the shaft
        // must stay within x 22 to 27. On the black ground, 0 means that nothing white was drawn
        // there.
        QCOMPARE(whitestIn(image, QRect(0, 20, 22, 100)), 0);  // nothing beside the shaft
        QCOMPARE(whitestIn(image, QRect(28, 20, 22, 100)), 0);
        QCOMPARE(whitestIn(image, QRect(0, 0, 18, 10)), 0); // nor beside the head
    }
};

QTEST_MAIN(ButtonsTest)
#include "buttons_test.moc"
