// Tuners' files on the equalizer tab, as a user meets them: parametric-EQ text in and out
// with a linked pair, a refused file, and a measurement drawn with the predicted result that
// follows a drag. Real widgets and events against the simulated amplifier; the file dialogs
// are answered by the test.

#include "quorin/core/editing/history.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/session/measurements.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
#include "quorin/ui/shared/modal_dialog.h"
#include "tests/simulated/app_view.h"
#include "tests/ui/support/ui_test_support.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace quorin;

namespace {

// Milliseconds, and only an upper limit: the waiting macros return as soon as their condition
// holds, so a large value costs time only when a test fails.
constexpr int timeout = 60000;

// Fixes the timeout for this file. The result says whether the click happened, so callers wrap it
// in QVERIFY; a missed button would otherwise show up only as a puzzling failure further down.
bool clickText(QWidget *root, const QString &text)
{
    return ui_test::clickText(root, text, timeout);
}

// Whether a pixel of `image` within 3 px of (x, y) is near `color`.
bool drawnNear(const QImage &image, double x, double y, QColor color)
{
    for (int dx = -3; dx <= 3; ++dx) {
        for (int dy = -3; dy <= 3; ++dy) {
            const QColor pixel = image.pixelColor(qRound(x) + dx, qRound(y) + dy);
            // The three channel differences are summed, which leaves room for antialiased edges
            // but keeps the two curve colors apart: (245, 121, 94) and (160, 164, 171) differ by
            // 85 + 43 + 77 = 205, so no pixel can be within 60 of both.
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                    std::abs(pixel.blue() - color.blue()) <
                60) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class TuningFilesPageTest : public QObject {
    Q_OBJECT

private:
    ui_test::Session _session{timeout};
    QTemporaryDir _folder;
    QString _answer; // what the file dialogs answer

    // The cast is unchecked: index 2 has to stay the equalizer tab in the home page's order.
    EqualizerPage *page() const
    {
        return static_cast<EqualizerPage *>(_session.app()->homePage()->page(2));
    }

    QString write(const QString &name, const QByteArray &text)
    {
        return ui_test::writeFile(_folder, name, text);
    }

    // Connects first, opens the equalizer tab, and then replaces the file dialogs of its file bar.
    // Tests call it before anything else, since page() needs the running window.
    void start()
    {
        _session.start();
        _session.connect();
        QVERIFY(clickText(_session.app(), "EQ分频"));
        FilePicker picker;
        // The lambdas read _answer when a dialog is asked for, not when they are installed, so one
        // picker serves a whole test and _answer can change between clicks. The question itself is
        // ignored.
        picker.open = [this](QWidget *, const FileQuestion &) { return std::optional(_answer); };
        picker.save = [this](QWidget *, const FileQuestion &) { return std::optional(_answer); };
        page()->fileBar()->setPicker(picker);
    }

    QString topDialogText() const { return ui_test::topDialogText(_session.app()); }

    // Rebuilds a second DataCenter from what the simulated amplifier holds and compares its tuning
    // with the program's. The view is compared only if it could be built. It looks once and does
    // not wait, so callers repeat it with QTRY_VERIFY_WITH_TIMEOUT.
    bool amplifierFollows() const
    {
        DataCenter view;
        return simulated::testing::appView(_session.amplifier(), view, nullptr) &&
               TuningState::of(view) == TuningState::of(DataCenter::instance());
    }

    QImage renderCurve() const
    {
        auto *curve = page()->curve();
        // Same size as the widget, so that curve::x and curve::y, given the widget's width and
        // height, yield pixel positions in this image. A new QImage holds undefined pixels, hence
        // the fill before painting.
        QImage image(curve->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        curve->render(painter, curve->size());
        return image;
    }

private slots:
    void importAndExportWithALinkedPair()
    {
        start();
        QVERIFY(clickText(_session.app(), "联动"));
        // The line ends are CRLF, as in a file saved on Windows. The 990 Hz filter has to land on
        // band index 19, which stands at 1000 Hz by default, and move it to 990.
        _answer = write("room.txt", "Preamp: -2 dB\r\n"
                                    "Filter 1: ON PK Fc 990 Hz Gain -4.5 dB Q 2.0\r\n"
                                    "Filter 2: ON PK Fc 12000 Hz Gain 14 dB Q 1.0\r\n");
        // Taken with the link already on, so the undo below is measured against the import alone.
        const auto before = TuningState::of(DataCenter::instance());
        QVERIFY(clickText(_session.app(), "导入EQ"));
        // A reference into the live store, so the loop sees the values after the import. Gains and
        // volumes are in hundredths of a dB: -4.5 dB is -450 and the -2 dB preamp is -200 on both
        // linked outputs.
        const auto &mode = DataCenter::instance().activeMode;
        for (const int channel : {0, 1}) {
            QCOMPARE(mode.equalizers[channel][19].frequency, 990);
            QCOMPARE(mode.equalizers[channel][19].gain, -450);
            QCOMPARE(mode.equalizers[channel][33].gain, 1000); // 14 dB is above the range
            QCOMPARE(mode.volumes[channel], -200);
        }
        QTRY_VERIFY_WITH_TIMEOUT(topDialogText().contains("增益 14.00 dB 超出范围，改为 10.00 dB"),
                                 timeout);
        QVERIFY(topDialogText().startsWith("已导入 room.txt 到 FL/FR"));
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
        QVERIFY(clickText(_session.app(), "确定"));

        // One step of the history takes the file back from both outputs.
        QCOMPARE(History::undoName(), std::string("导入EQ FL/FR"));
        History::undo();
        QCOMPARE(TuningState::of(DataCenter::instance()), before);
        // Brings the imported values back, because the export below is checked against them.
        History::redo();

        // The save dialog gets a path with no file behind it yet; the export has to create it.
        _answer = _folder.filePath("FL.txt");
        QVERIFY(clickText(_session.app(), "导出EQ"));
        QFile exported(_answer);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(exported.readAll());
        // Exported filters are numbered by band, not by their place in the imported file: index 19
        // becomes Filter 20 and index 33 becomes Filter 34, the latter with the limited 10 dB
        // instead of 14.
        QVERIFY(text.contains("Filter 20: ON PK Fc 990 Hz Gain -4.50 dB Q 2.0\n"));
        QVERIFY(text.contains("Filter 34: ON PK Fc 12000 Hz Gain 10.00 dB Q 1.0\n"));
        // The volume set by the preamp is mentioned in the export as a remark, not carried over as
        // a setting.
        QVERIFY(text.contains("(-2.00 dB) is not part of this file"));
    }

    // What a file brings is put on the amplifier's grid before it reaches the store, so the
    // screen shows what the amplifier holds; what moved is listed, and a filter that comes to
    // 0 dB is listed as left out and changes no band.
    void importedValuesAreOnTheAmplifiersGrid_data()
    {
        // The preamp stays text because it is spliced into the file as typed; `listed` is the
        // first line expected in the report after its heading.
        QTest::addColumn<QByteArray>("preamp");
        QTest::addColumn<int>("volume"); // hundredths of a dB
        QTest::addColumn<QString>("listed");
        // -6.2 / 0.25 = -24.8, which rounds to -25 steps, or -6.25 dB.
        QTest::newRow("-6.2 dB") << QByteArray("-6.2") << -625
                                 << "音量 -6.2 dB 不在放大器的 0.25 dB 步进上，改为 -6.25 dB";
        // As a double, 1.15 * 100 falls just short of 115, so cutting it to an integer gives 114.
        // The stored value would not reveal that, since 1.14 and 1.15 both round to 5 steps (1.25
        // dB); the report would, by naming 1.14 dB.
        QTest::newRow("1.15 dB, a hundredth lost through a double")
            << QByteArray("1.15") << 125
            << "音量 1.15 dB 不在放大器的 0.25 dB 步进上，改为 1.25 dB";
    }

    void importedValuesAreOnTheAmplifiersGrid()
    {
        QFETCH(QByteArray, preamp);
        QFETCH(int, volume);
        QFETCH(QString, listed);
        start();
        QCOMPARE(DataCenter::instance().activeMode.volumes[0], 0);
        // Kept to show later that the filter which rounds to 0 dB leaves the Q alone too, although
        // the file gives 3 for that band.
        const auto q1000 = DataCenter::instance().activeMode.equalizers[0][19].qValue;
        QCOMPARE(DataCenter::instance().activeMode.equalizers[0][19].frequency, 1000);
        // On the grid, 63.5 Hz becomes 64, -3.1 dB is -12.4 steps and becomes -3.00, and Q 4.32
        // becomes 4.3, stored as 43 tenths. 0.1 dB is 0.4 of a step and becomes 0.
        _answer = write("grid.txt", "Preamp: " + preamp +
                                        " dB\nFilter 1: ON PK Fc 63.5 Hz Gain -3.1 dB Q 4.32\n"
                                        "Filter 2: ON PK Fc 1000 Hz Gain 0.1 dB Q 3\n");
        QVERIFY(clickText(_session.app(), "导入EQ"));
        const auto &mode = DataCenter::instance().activeMode;
        QCOMPARE(mode.equalizers[0][19].frequency, 1000);
        QCOMPARE(mode.equalizers[0][19].qValue, q1000);
        QCOMPARE(mode.equalizers[0][19].gain, 0);
        QCOMPARE(mode.volumes[0], volume);
        // Which band takes the 64 Hz filter is not fixed here. The equalizer starts flat, so the
        // first band with a gain must be that one.
        const auto band = std::find_if(mode.equalizers[0].begin(), mode.equalizers[0].end(),
                                       [](const auto &model) { return model.gain != 0; });
        QVERIFY(band != mode.equalizers[0].end());
        QCOMPARE(band->gain, -300);
        QCOMPARE(band->frequency, 64);
        QCOMPARE(band->qValue, 43);

        // The volume box has no name to search by; it is found as a line edit under the same
        // parent as the FL label.
        auto *tile = ui_test::findText(page(), "FL");
        QVERIFY(tile);
        auto *volumeField = tile->parentWidget()->findChild<QLineEdit *>();
        QVERIFY(volumeField);
        QTRY_COMPARE_WITH_TIMEOUT(volumeField->text(), QString::number(volume / 100.0, 'f', 2),
                                  timeout);
        // The amplifier counts volume in quarter dB, so -625 hundredths must arrive as -25 and 125
        // as 5. The division is exact because the stored value is already on the grid.
        QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().workingMode().volumes[0], volume / 25,
                                  timeout);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);

        QTRY_VERIFY_WITH_TIMEOUT(topDialogText().startsWith("已导入 grid.txt 到 FL"), timeout);
        const QStringList lines = topDialogText().split('\n').mid(1);
        QCOMPARE(lines,
                 (QStringList{listed, "第2行：频率 63.5 Hz 不在放大器的 1 Hz 步进上，改为 64 Hz",
                              "第2行：增益 -3.1 dB 不在放大器的 0.25 dB 步进上，改为 -3.00 dB",
                              "第2行：Q 4.32 不在放大器的 0.1 步进上，改为 4.3",
                              "第3行：增益 0.1 dB 在放大器的 0.25 dB 步进上为 0 dB，"
                              "这个滤波器不起作用，已略过"}));
    }

    void refusedFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // The first filter is valid, yet nothing of it may be applied. Both bad lines must be
        // named, so reading has to go on after the first error.
        QTest::newRow("a shelf and an unreadable gain")
            << QByteArray("Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1\n"
                          "Filter 2: ON LSC Fc 80 Hz Gain 4 dB Q 0.7\n"
                          "Filter 3: ON PK Fc 300 Hz Gain x dB Q 1\n")
            << "不能导入 refused.txt，没有改动任何数值：\n"
               "第2行：放大器没有这种滤波器（只有 PK、HP、LP）\n"
               "第3行：无法读取";
        // Not an equalizer file at all: it would have set every band flat.
        const QString noFilters =
            "不能导入 refused.txt，没有改动任何数值：\n没有找到滤波器（不是均衡文件）";
        QTest::newRow("empty") << QByteArray() << noFilters;
        QTest::newRow("a measurement")
            << QByteArray("* Freq(Hz) SPL(dB)\n20 80\n100 82\n") << noFilters;
        // The length is given because the data begins with a zero byte; without it the array would
        // end there and repeat the empty case.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe\x10", 5) << noFilters;
    }

    void refusedFileChangesNothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        start();
        // A band away from flat, which a file read as "no filters" would have flattened.
        Equalizer::setGain({0}, 3, -6);
        // Setting the gain may itself leave a step, so the history is emptied to let the last
        // check speak of the refused import alone.
        History::clear();
        const auto before = TuningState::of(DataCenter::instance());
        _answer = write("refused.txt", text);
        QVERIFY(clickText(_session.app(), "导入EQ"));
        QTRY_VERIFY_WITH_TIMEOUT(!topDialogText().isEmpty(), timeout);
        QCOMPARE(topDialogText(), message);
        QCOMPARE(TuningState::of(DataCenter::instance()), before);
        QVERIFY(!History::canUndo());
    }

    void measurementShowsWithThePredictionThatFollowsADrag()
    {
        start();
        // 0 dB up to 4 kHz and +6 dB above: the mean over 200 Hz - 2 kHz is already 0.
        QByteArray rows = "* Freq(Hz) SPL(dB) Phase(degrees)\n";
        for (double f = 20; f <= 20000; f *= 1.1)
            rows += QByteArray::number(f, 'f', 3) + "\t" + (f < 4000 ? "75.0" : "81.0") + "\t0\n";
        _answer = write("FL.frd", rows);
        QVERIFY(clickText(_session.app(), "加载测量"));
        QVERIFY(page()->fileBar()->hasMeasurement(0));
        auto *curve = page()->curve();
        QCOMPARE(curve->measurement().size(), std::size_t{1024});

        const double width = curve->width();
        const double height = curve->height();
        const QColor accent(245, 121, 94);
        const QColor grey(0xA0, 0xA4, 0xAB);
        const double at = 10000;
        // With a flat equalizer the prediction is the measurement, drawn over it.
        QImage image = renderCurve();
        QVERIFY(drawnNear(image, curve::x(at, width), curve::y(6, height), accent));

        // Band 33 (10 kHz) dragged 4 dB up: the prediction rises with it; the measurement stays.
        const auto marker = ui_test::markerOf(curve, 32);
        QVERIFY(marker);
        const QPoint target(marker->x(), qRound(curve::y(4, height)));
        QTest::mousePress(curve, Qt::LeftButton, {}, *marker);
        QTest::mouseMove(curve, (*marker + target) / 2);
        QTest::mouseMove(curve, target);
        QTest::mouseRelease(curve, Qt::LeftButton, {}, target);
        const double frequency = static_cast<double>(Equalizer::currentFrequency(32));
        const double predicted = 6 + ui_test::curveGainAt(frequency);
        QVERIFY(predicted > 9);
        image = renderCurve();
        if (const QString file = qEnvironmentVariable("NORVANE_CURVE_PICTURE"); !file.isEmpty())
            image.save(file);
        QVERIFY(drawnNear(image, curve::x(frequency, width), curve::y(predicted, height), accent));
        QVERIFY(drawnNear(image, curve::x(frequency, width), curve::y(6, height), grey));

        // Another output has none; back on FL it is there; cleared, it is gone.
        QVERIFY(clickText(_session.app(), "FR"));
        QTRY_VERIFY_WITH_TIMEOUT(curve->measurement().empty(), timeout);
        QVERIFY(clickText(_session.app(), "FL"));
        QTRY_VERIFY_WITH_TIMEOUT(!curve->measurement().empty(), timeout);
        QVERIFY(clickText(_session.app(), "清除测量"));
        QVERIFY(curve->measurement().empty());
        QVERIFY(!drawnNear(renderCurve(), curve::x(at, width), curve::y(6, height), grey));

        _answer = write("short.txt", "100 80\n200 81\n");
        QVERIFY(clickText(_session.app(), "加载测量"));
        QTRY_COMPARE_WITH_TIMEOUT(topDialogText(),
                                  QString("不能加载 short.txt：测量数据少于 10 行"), timeout);
    }
    // The measurements are the session's, not the bar's: a position that another part of the
    // program gives the selected output shows on the graph at once, with the spread to the one
    // loaded, whose file name is kept; "清除测量" takes both; a new program starts with none.
    void measurementsAreTheSessions()
    {
        start();
        const auto rows = [](const char *level) {
            QByteArray text = "* Freq(Hz) SPL(dB)\n";
            for (double f = 20; f <= 20000; f *= 1.1)
                text += QByteArray::number(f, 'f', 3) + "\t" + level + "\n";
            return text;
        };
        _answer = write("seat.frd", rows("75.0"));
        QVERIFY(clickText(_session.app(), "加载测量"));
        auto &front = Measurements::instance().output(0);
        QCOMPARE(front.fileNames(), std::vector<std::string>{"seat.frd"});
        auto *curve = page()->curve();
        const auto loaded = curve->measurement();
        QVERIFY(!curve->hasSpread());

        front.addPosition(
            std::get<tuning::Measurement>(tuning::parseMeasurement(rows("81.0").toStdString())),
            "window");
        QTRY_VERIFY_WITH_TIMEOUT(curve->hasSpread(), timeout);
        QVERIFY(curve->measurement() != loaded);
        QVERIFY(clickText(_session.app(), "清除测量"));
        QVERIFY(!page()->fileBar()->hasMeasurement(0));
        QVERIFY(curve->measurement().empty());

        front.addPosition(
            std::get<tuning::Measurement>(tuning::parseMeasurement(rows("70.0").toStdString())),
            "kept");
        _session.restart();
        QVERIFY(!page()->fileBar()->hasMeasurement(0));
    }
};

// Supplies main() with a QApplication and runs the private slots, each once per row where a slot
// of the same name ending in _data exists. The moc include is needed because the Q_OBJECT class
// lives in a .cpp file.
QTEST_MAIN(TuningFilesPageTest)
#include "tuning_files_page_test.moc"
