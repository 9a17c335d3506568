// The automatic equalizer on the equalizer tab as a tuner meets it: several microphone
// positions loaded at once, "自动EQ…", "计算" with its preview, "应用" followed by the
// amplifier and taken back by one undo, "取消", a linked pair, refusals that change nothing and
// fits whose results come back too late. Real widgets and events against the simulated
// amplifier; the file dialogs are answered by the test.

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/target_curve.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/protocol/message/equalizer_frequency_message.h"
#include "quorin/core/protocol/message/equalizer_gain_message.h"
#include "quorin/core/protocol/message/equalizer_q_value_message.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/auto_eq_panel.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
#include "quorin/ui/shared/modal_dialog.h"
#include "quorin/ui/shared/toast.h"
#include "tests/simulated/app_view.h"
#include "tests/ui/delay_bass/page_test_support.h"
#include "tests/ui/support/language_check.h"
#include "tests/ui/support/ui_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>

using namespace quorin;

namespace {

constexpr int timeout = 60000;

bool clickText(QWidget *root, const QString &text)
{
    return ui_test::clickText(root, text, timeout);
}

// One microphone position in a car: cabin gain, a room mode, a reflection dip, a tweeter peak
// and a ripple that differs between positions (`shift`); measured from `lowestHz` up.
QByteArray carResponse(double shift, double lowestHz = 20)
{
    QByteArray rows = "* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n";
    for (double f = lowestHz; f <= 20000; f *= 1.02) {
        const auto bump = [f](double centre, double width) {
            return std::exp(-std::pow(std::log(f / centre) / width, 2));
        };
        const double level = 80 + 7 / (1 + std::pow(f / 70, 2)) + 5 * bump(180, 0.12) -
                             6 * bump(900, 0.2) + 4 * bump(6000, 0.25) +
                             1.5 * std::sin(std::log(f) * 6 + shift);
        rows += QByteArray::number(f, 'f', 2) + '\t' + QByteArray::number(level, 'f', 2) + "\t0\n";
    }
    return rows;
}

// Whether two curves on the grid are the same, NaN where the other is NaN.
bool sameCurve(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) != std::isnan(b[i]) ||
            (!std::isnan(a[i]) && std::abs(a[i] - b[i]) > 1e-9))
            return false;
    }
    return true;
}

std::vector<tuning::Measurement> parsed(const QList<QByteArray> &texts)
{
    std::vector<tuning::Measurement> measurements;
    for (const auto &text : texts)
        measurements.push_back(
            std::get<tuning::Measurement>(tuning::parseMeasurement(text.toStdString())));
    return measurements;
}

// The fit the panel's defaults ask for: the default house curve and limits, the positions
// averaged with the default smoothing.
autoeq::Result defaultFit(int channel, const QList<QByteArray> &texts)
{
    const auto &grid = autoeq::gridFrequencies();
    auto measured = tuning::averageOnGrid(parsed(texts), grid).level;
    const auto fitted =
        autoeq::fit(autoeq::requestFor(DataCenter::instance(), channel, std::move(measured),
                                       tuning::houseCurveOnGrid({}, grid), {}));
    if (const auto *problem = std::get_if<autoeq::Problem>(&fitted))
        qWarning("fit refused: %s", problem->detail.c_str());
    return std::get<autoeq::Result>(fitted);
}

// The band frames setBands sends for a change from `before` to `after` of one output.
std::vector<int> bandFrames(int channel, const BandList &before, const BandList &after)
{
    const auto changes = bandChanges(before, after);
    std::vector<int> codes;
    if (changes.gain)
        codes.push_back(EqualizerGainMessage(channel).code());
    if (changes.frequency)
        codes.push_back(EqualizerFrequencyMessage(channel).code());
    if (changes.q)
        codes.push_back(EqualizerQValueMessage(channel).code());
    return codes;
}

} // namespace

class AutoEqPageTest : public QObject {
    Q_OBJECT

private:
    ui_test::Session _session{timeout};
    QTemporaryDir _folder;
    QStringList _measurementAnswer; // what "加载测量" is answered
    QString _targetAnswer;          // what "目标文件…" is answered

    EqualizerPage *page() const
    {
        return static_cast<EqualizerPage *>(_session.app()->homePage()->page(2));
    }
    AutoEqPanel *panel() const { return page()->autoEqPanel(); }
    const BandList &bands(int channel) const
    {
        return DataCenter::instance().activeMode.equalizers[static_cast<std::size_t>(channel)];
    }

    QString write(const QString &name, const QByteArray &text)
    {
        return ui_test::writeFile(_folder, name, text);
    }

    // The program against an amplifier configured by `options`, connected unless `offline`.
    void start(const QString &options = {}, bool offline = false)
    {
        _session.start(options);
        if (!offline)
            _session.connect();
        QVERIFY(clickText(_session.app(), "EQ分频"));
        FilePicker picker;
        picker.open = [this](QWidget *, const FileQuestion &) {
            return std::optional(_targetAnswer);
        };
        picker.openSeveral = [this](QWidget *, const FileQuestion &) {
            return std::optional(_measurementAnswer);
        };
        page()->fileBar()->setPicker(picker);
    }

    // Loads the positions `texts` for the selected output through "加载测量".
    void loadMeasurements(const QList<QByteArray> &texts)
    {
        _measurementAnswer.clear();
        for (qsizetype i = 0; i < texts.size(); ++i)
            _measurementAnswer << write(QString("position%1.txt").arg(i + 1), texts[i]);
        QVERIFY(clickText(_session.app(), "加载测量"));
    }

    // "自动EQ…", then "计算", waiting for the preview.
    void computeProposal()
    {
        QVERIFY(clickText(_session.app(), "自动EQ…"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->isVisible(), timeout);
        QVERIFY(clickText(_session.app(), "计算"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
    }

    QString topDialogText() const { return ui_test::topDialogText(_session.app()); }

    bool amplifierFollows() const
    {
        DataCenter view;
        return simulated::testing::appView(_session.amplifier(), view, nullptr) &&
               TuningState::of(view) == TuningState::of(DataCenter::instance());
    }

    // Lets every fit started so far end and its result arrive.
    static void settleFits()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private slots:
    // Several positions at once: their power average, smoothed as chosen, with the spread
    // between them; one file that cannot be read refuses them all and keeps what was there.
    void severalMeasurementsAreAveraged()
    {
        start();
        const QList<QByteArray> texts{carResponse(0), carResponse(2)};
        loadMeasurements(texts);
        QTRY_VERIFY_WITH_TIMEOUT(
            _session.app()->toasts()->texts().contains(
                "已加载 FL 的 2 个测量位置（position1.txt、position2.txt），显示功率平均"),
            timeout);
        auto *files = page()->fileBar();
        auto *curve = page()->curve();
        QCOMPARE(files->measurements(0).size(), std::size_t{2});
        QVERIFY(curve->hasSpread());
        std::vector<double> frequencies;
        for (const auto &[frequency, gain] : EqualizerResponse::instance().freqGainPairs)
            frequencies.push_back(frequency);
        QVERIFY(
            sameCurve(curve->measurement(), tuning::averageOnGrid(parsed(texts), frequencies,
                                                                  tuning::Smoothing::sixthOctave)
                                                .level));

        // "不平滑" by keys on the drop-down: the average is drawn unsmoothed.
        auto *smoothing = files->smoothingBox();
        QCOMPARE(smoothing->currentText(), QString("1/6 倍频程"));
        smoothing->setFocus();
        QTest::keyClick(smoothing, Qt::Key_Home);
        QCOMPARE(smoothing->currentText(), QString("不平滑"));
        QCOMPARE(files->smoothing(), tuning::Smoothing::none);
        QVERIFY(sameCurve(
            curve->measurement(),
            tuning::averageOnGrid(parsed(texts), frequencies, tuning::Smoothing::none).level));
        const auto shown = curve->measurement();

        _measurementAnswer = {write("good.txt", carResponse(1)),
                              write("bad.txt", "* SPL\n100 80\n90 81\n")};
        QVERIFY(clickText(_session.app(), "加载测量"));
        QTRY_COMPARE_WITH_TIMEOUT(topDialogText(),
                                  QString("不能加载 bad.txt：第3行：频率必须逐行增大\n"
                                          "所选的 2 个文件都没有加载，原来的测量不变"),
                                  timeout);
        QVERIFY(clickText(_session.app(), "确定"));
        QCOMPARE(files->measurements(0).size(), std::size_t{2});
        QVERIFY(sameCurve(curve->measurement(), shown));

        // One position has no spread: it looks as a single measurement always did.
        loadMeasurements({carResponse(1)});
        QCOMPARE(files->measurements(0).size(), std::size_t{1});
        QVERIFY(!curve->hasSpread());
    }

    // The acceptance path: two positions, 自动EQ, 计算, 应用 — the store and the amplifier hold
    // the fitted bands, only the band frames that changed were sent, and one undo takes it all
    // back.
    void computeApplyAndUndo()
    {
        start();
        const QList<QByteArray> texts{carResponse(0), carResponse(2)};
        loadMeasurements(texts);
        const BandList before = bands(0);
        const auto state = TuningState::of(DataCenter::instance());
        const auto expected = defaultFit(0, texts);
        QVERIFY(expected.rmsAfter < expected.rmsBefore);

        QVERIFY(clickText(_session.app(), "自动EQ…"));
        // The panel takes the band rows' place; the graph stays.
        QTRY_VERIFY_WITH_TIMEOUT(panel()->isVisible(), timeout);
        QVERIFY(!page()->gainBox(0)->isVisible());
        QVERIFY(page()->curve()->isVisible());
        QVERIFY(clickText(_session.app(), "计算"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        const auto &preview = page()->curve()->preview();
        QVERIFY(preview.has_value());
        QVERIFY(sameCurve(preview->after, expected.after));
        QVERIFY(sameCurve(preview->before, expected.before));
        QVERIFY(sameCurve(preview->target, expected.target));
        QCOMPARE(panel()->resultText(), QString("偏差 %1 dB → %2 dB")
                                            .arg(QString::number(expected.rmsBefore, 'f', 1),
                                                 QString::number(expected.rmsAfter, 'f', 1)));
        // Nothing is sent or changed before 应用.
        QCOMPARE(TuningState::of(DataCenter::instance()), state);
        QVERIFY(!History::canUndo());

        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
        page_test::FrameTap tap;
        QVERIFY(clickText(_session.app(), "应用"));
        QCOMPARE(bands(0), expected.bands);
        QCOMPARE(tap.codes, bandFrames(0, before, expected.bands));
        QVERIFY(!tap.codes.empty());
        QVERIFY(!page()->curve()->preview().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isVisible() && page()->gainBox(0)->isVisible(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);

        QCOMPARE(History::instance().undoCount(), std::size_t{1});
        QCOMPARE(History::undoName(), std::string("自动EQ FL"));
        QVERIFY(clickText(_session.app(), "撤销"));
        QCOMPARE(TuningState::of(DataCenter::instance()), state);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
    }

    void cancelChangesNothing()
    {
        start();
        loadMeasurements({carResponse(0), carResponse(2)});
        const auto state = TuningState::of(DataCenter::instance());
        computeProposal();
        page_test::FrameTap tap;
        QVERIFY(clickText(_session.app(), "取消"));
        QVERIFY(!page()->curve()->preview().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isVisible() && page()->gainBox(0)->isVisible(), timeout);
        settleFits();
        QCOMPARE(TuningState::of(DataCenter::instance()), state);
        QVERIFY(!History::canUndo());
        QVERIFY(tap.codes.empty());
    }

    // Linked, each output is fitted to its own positions and both are written in one step; an
    // output of the pair without a measurement is named and nothing happens.
    void linkedPairFitsEachOutput()
    {
        start();
        QVERIFY(clickText(_session.app(), "联动"));
        const QList<QByteArray> left{carResponse(0), carResponse(2)};
        const QList<QByteArray> right{carResponse(4, 25)};
        loadMeasurements(left);
        const auto state = TuningState::of(DataCenter::instance());

        QVERIFY(clickText(_session.app(), "自动EQ…"));
        QVERIFY(clickText(_session.app(), "计算"));
        QTRY_VERIFY_WITH_TIMEOUT(topDialogText().startsWith("FR 没有测量"), timeout);
        QVERIFY(clickText(_session.app(), "确定"));
        QVERIFY(!panel()->hasProposal());
        QCOMPARE(TuningState::of(DataCenter::instance()), state);

        QVERIFY(clickText(_session.app(), "FR"));
        QCOMPARE(EqualizerPage::channels(), (std::vector<int>{1, 0}));
        loadMeasurements(right);
        QVERIFY(clickText(_session.app(), "FL"));
        const auto expectedLeft = defaultFit(0, left);
        const auto expectedRight = defaultFit(1, right);
        QVERIFY(expectedLeft.bands != expectedRight.bands);

        QVERIFY(clickText(_session.app(), "计算"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        QVERIFY(panel()->resultText().startsWith("FL 偏差 "));
        QVERIFY(panel()->resultText().contains("，FR 偏差 "));
        // Before anything is applied, the panel says that the link will go.
        QVERIFY(panel()->resultText().endsWith("（应用后两边的均衡不再相同，将取消联动）"));
        QVERIFY(sameCurve(page()->curve()->preview()->after, expectedLeft.after));
        QVERIFY(clickText(_session.app(), "应用"));
        QCOMPARE(bands(0), expectedLeft.bands);
        QCOMPARE(bands(1), expectedRight.bands);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
        QCOMPARE(History::instance().undoCount(), std::size_t{1});
        QCOMPARE(History::undoName(), std::string("自动EQ FL/FR"));
        // The two differ now: the link goes, and says so.
        QTRY_VERIFY_WITH_TIMEOUT(_session.app()->toasts()->texts().join('\n').contains(
                                     "（两边的均衡不再相同，已取消联动）"),
                                 timeout);
        QVERIFY(!DataCenter::isEqualizerLinked());
        QVERIFY(clickText(_session.app(), "撤销"));
        QCOMPARE(TuningState::of(DataCenter::instance()), state);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
    }

    void refusalChangesNothing_data()
    {
        QTest::addColumn<double>("measuredFrom"); // Hz; 0 for no measurement
        QTest::addColumn<QString>("field");       // typed into before 计算; a list with ","
        QTest::addColumn<QString>("typed");       // one value per field
        QTest::addColumn<QByteArray>("target");   // a target file picked first; "-" for none there
        QTest::addColumn<QString>("message");     // the whole message, or its start and its end
        // Where the measured range ends is the fit's to say on its grid.
        QTest::newRow("range not covered")
            << 100.0 << QString() << QString() << QByteArray()
            << "不能计算自动EQ：测量只覆盖 10…"
               "Hz，不到匹配范围 30–10000 Hz。请缩小匹配范围，或加载覆盖更宽的测量";
        QTest::newRow("no measurement") << 0.0 << QString() << QString() << QByteArray()
                                        << "FL 没有测量：请先用“加载测量”加载这个输出的测量";
        QTest::newRow("a target of one row")
            << 20.0 << QString() << QString() << QByteArray("* target\n1000 0\n")
            << "不能使用目标文件 target.txt：目标曲线少于 2 行，目标不变";
        QTest::newRow("a target file not there")
            << 20.0 << QString() << QString() << QByteArray("-")
            << "不能使用目标文件 missing.txt：无法打开文件，目标不变";
        QTest::newRow("a limit that is no number")
            << 20.0 << "单段最大提升"
            << "3x" << QByteArray() << "不能计算自动EQ：“单段最大提升” 不是数字";
        QTest::newRow("more bands than the output has")
            << 20.0 << "频段数"
            << "99" << QByteArray() << "不能计算自动EQ：频段数应为 1 到 …之间的整数";
        // A limit out of range is named with the value typed and the range it must lie in.
        QTest::newRow("Q beyond its range")
            << 20.0 << "Q下限"
            << "12" << QByteArray()
            << "不能计算自动EQ：Q 12–10 应在 0.1–10 之间，下限不高于上限，且含一个十分之一步的 Q";
        QTest::newRow("Q range reversed")
            << 20.0 << "Q下限,Q上限"
            << "5,2" << QByteArray()
            << "不能计算自动EQ：Q 5–2 应在 0.1–10 之间，下限不高于上限，且含一个十分之一步的 Q";
        QTest::newRow("a boost below 0")
            << 20.0 << "单段最大提升"
            << "-3" << QByteArray() << "不能计算自动EQ：单段最大提升 -3 dB 应在 0–10 dB 之间";
        QTest::newRow("a match range reversed")
            << 20.0 << "匹配下限,匹配上限"
            << "5000,100" << QByteArray()
            << "不能计算自动EQ：匹配范围 5000–100 Hz 应在 20–20000 Hz 之内，且下限低于上限";
        // A target file of words has no row of numbers: its first line is named.
        QTest::newRow("a target file of words")
            << 20.0 << QString() << QString() << QByteArray("flat\ntarget\n")
            << "不能使用目标文件 target.txt：第1行：应为频率和电平（dB）两个数字，目标不变";
        QTest::newRow("a match range without a whole Hz")
            << 20.0 << "匹配下限,匹配上限"
            << "20.2,20.8" << QByteArray()
            << "不能计算自动EQ：匹配范围 20.2–20.8 Hz 内没有整数频率，而频段的频率都是整数 "
               "Hz。请加宽匹配范围";
        QTest::newRow("a match range too narrow for the fit")
            << 20.0 << "匹配下限,匹配上限"
            << "1000,1010" << QByteArray()
            << "不能计算自动EQ：匹配范围 1000–1010 Hz 太窄，计算点不够定出一个频段的频率、增益和 "
               "Q。请加宽匹配范围";
        QTest::newRow("a house curve beyond its ranges")
            << 20.0 << "低频转折"
            << "5" << QByteArray()
            << "不能计算自动EQ：房间曲线的数值超出范围：转折频率应在 20–20000 Hz 之间，"
               "低频提升应在 ±20 dB 之内，高频倾斜应在 ±6 dB/倍频程之内";
    }

    void refusalChangesNothing()
    {
        QFETCH(double, measuredFrom);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QByteArray, target);
        QFETCH(QString, message);
        start();
        if (measuredFrom > 0)
            loadMeasurements({carResponse(0, measuredFrom), carResponse(1, measuredFrom)});
        const auto state = TuningState::of(DataCenter::instance());
        page_test::FrameTap tap;
        QVERIFY(clickText(_session.app(), "自动EQ…"));
        if (!target.isEmpty()) {
            _targetAnswer =
                target == "-" ? _folder.filePath("missing.txt") : write("target.txt", target);
            QVERIFY(clickText(_session.app(), "目标文件…"));
        } else {
            const QStringList values = typed.split(',');
            const QStringList fields = field.isEmpty() ? QStringList() : field.split(',');
            for (qsizetype i = 0; i < fields.size(); ++i) {
                auto *box = qobject_cast<QLineEdit *>(ui_test::findText(panel(), fields[i]));
                QVERIFY(box);
                QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
                box->selectAll();
                QTest::keyClicks(box, values[i]);
                QTest::keyClick(box, Qt::Key_Return);
            }
            QVERIFY(clickText(_session.app(), "计算"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!topDialogText().isEmpty(), timeout);
        const QStringList parts = message.split("…");
        if (parts.size() == 1) {
            QCOMPARE(topDialogText(), message);
        } else {
            QVERIFY2(topDialogText().startsWith(parts.front()) &&
                         topDialogText().endsWith(parts.back()),
                     qPrintable(topDialogText()));
        }
        settleFits();
        QVERIFY(!panel()->hasProposal());
        const auto *apply = ui_test::findText(panel(), "应用");
        QVERIFY(apply && !apply->isEnabled());
        QVERIFY(!page()->curve()->preview().has_value());
        QCOMPARE(TuningState::of(DataCenter::instance()), state);
        QVERIFY(!History::canUndo());
        QVERIFY(tap.codes.empty());
    }

    // While a preview shows, what the fit depends on changing fits again at once: a target
    // file (a flat one, its two rows enough), "房间曲线" back, and a limit typed (0 dB of boost
    // per band: cuts only, as 应用 then writes).
    // A fit made offline is for no amplifier's bands: connecting to one with 31 bands and
    // four playing per pair fits again for it, and 应用 sends only what it can take.
    void offlineFitIsFittedAgainForTheAmplifierConnected()
    {
        start("bands=31,allowances=4:4:4:4:4:4", true);
        loadMeasurements({carResponse(0)});
        computeProposal();
        _session.connect();
        QTRY_VERIFY_WITH_TIMEOUT(DataCenter::instance().eqTotal == 31, timeout);
        settleFits();
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        QVERIFY(clickText(_session.app(), "应用"));
        int playing = 0;
        for (int band = 0; band < bandCount; ++band) {
            const auto &fitted = bands(0)[static_cast<std::size_t>(band)];
            if (fitted.active == 0 || fitted.gain == 0)
                continue;
            ++playing;
            QVERIFY2(isBandEnabled(31, band), qPrintable(QString("band %1").arg(band + 1)));
        }
        QVERIFY(playing >= 1 && playing <= 4);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
    }

    // A measurement already on the target: no fit comes closer, so the panel proposes nothing,
    // says so, and 应用 stays off.
    void fitThatCannotDoBetterProposesNothing()
    {
        start();
        QByteArray flat = "* Freq(Hz)\tSPL(dB)\n";
        for (double f = 20; f <= 20000; f *= 1.05)
            flat += QByteArray::number(f, 'f', 2) + "\t85\n";
        loadMeasurements({flat});
        QVERIFY(clickText(_session.app(), "自动EQ…"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->isVisible(), timeout);
        _targetAnswer = write("flat.txt", "20 0\n20000 0\n");
        QVERIFY(clickText(_session.app(), "目标文件…"));
        QVERIFY(clickText(_session.app(), "计算"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        QVERIFY2(panel()->resultText().endsWith("：没有比现在更接近目标的均衡，不作改动"),
                 qPrintable(panel()->resultText()));
        const auto *apply = ui_test::findText(panel(), "应用");
        QVERIFY(apply && !apply->isEnabled());
        QVERIFY(!History::canUndo());
    }

    void changesWhileAPreviewShowsFitAgain()
    {
        start();
        loadMeasurements({carResponse(0), carResponse(2)});
        computeProposal();
        const auto shownTarget = [this] {
            const auto &preview = page()->curve()->preview();
            return preview ? preview->target : std::vector<double>{};
        };
        const auto house = shownTarget();
        _targetAnswer = write("flat.txt", "20 0\n20000 0\n");
        QVERIFY(clickText(_session.app(), "目标文件…"));
        QVERIFY(panel()->isComputing());
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        const auto target = shownTarget();
        QVERIFY(!target.empty());
        QVERIFY(std::all_of(target.begin(), target.end(),
                            [&](double level) { return std::abs(level - target.front()) < 1e-9; }));

        QVERIFY(clickText(_session.app(), "房间曲线"));
        QVERIFY(panel()->isComputing());
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        QVERIFY(sameCurve(shownTarget(), house));

        auto *boost = qobject_cast<QLineEdit *>(ui_test::findText(panel(), "单段最大提升"));
        QVERIFY(boost);
        QTest::mouseClick(boost, Qt::LeftButton, {}, boost->rect().center());
        boost->selectAll();
        QTest::keyClicks(boost, "0");
        QTest::keyClick(boost, Qt::Key_Return);
        QVERIFY(panel()->isComputing());
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        QVERIFY(clickText(_session.app(), "应用"));
        const auto &fitted = bands(0);
        QVERIFY(
            std::all_of(fitted.begin(), fitted.end(), [](const auto &b) { return b.gain <= 0; }));
        QVERIFY(
            std::any_of(fitted.begin(), fitted.end(), [](const auto &b) { return b.gain < 0; }));
    }

    // A change of language while a proposal for a target file shows: every text of the panel,
    // the deviations and the target's name included, is made again in the new language and
    // back; the proposal, the start chosen and a value half typed stay, and nothing is fitted
    // again.
    void textsFollowTheLanguage()
    {
        start();
        loadMeasurements({carResponse(0), carResponse(2)});
        computeProposal();
        _targetAnswer = write("flat.txt", "20 0\n20000 0\n");
        QVERIFY(clickText(_session.app(), "目标文件…"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        auto *start = panel()->findChild<QComboBox *>();
        QVERIFY(start != nullptr);
        start->setFocus();
        QTest::keyClick(start, Qt::Key_End);
        QCOMPARE(start->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        auto *boost = qobject_cast<QLineEdit *>(ui_test::findText(panel(), "单段最大提升"));
        QVERIFY(boost);
        QTest::mouseClick(boost, Qt::LeftButton, {}, boost->rect().center());
        boost->selectAll();
        QTest::keyClicks(boost, "4.5");
        const auto preview = page()->curve()->preview();
        const QString result = panel()->resultText();
        QVERIFY(result.startsWith("偏差 "));
        const QStringList shown = ui_test::shownTexts(page());
        QVERIFY(shown.contains("QLabel: 目标文件：flat.txt"));
        {
            ui_test::StandInTranslation standIn;
            QTRY_COMPARE_WITH_TIMEOUT(ui_test::withChinese(ui_test::shownTexts(page())),
                                      QStringList(), timeout);
            QVERIFY(panel()->resultText().startsWith("xx "));
            QVERIFY(ui_test::shownTexts(page()).contains("QLabel: xxxxxflat.txt"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::shownTexts(page()), shown, timeout);
        QCOMPARE(panel()->resultText(), result);
        QVERIFY(panel()->hasProposal());
        QVERIFY(!panel()->isComputing());
        QVERIFY(sameCurve(page()->curve()->preview()->after, preview->after));
        QCOMPARE(start->currentIndex(), 1);
        QCOMPARE(boost->text(), QString("4.5"));
        // The value typed still counts when the user is done with it.
        QTest::keyClick(boost, Qt::Key_Return);
        QVERIFY(panel()->isComputing());
    }

    // A result that comes back after the request, the output or the bands changed is not
    // shown; a page closed while a fit runs is no trouble.
    void lateResultsAreDropped()
    {
        start();
        const QList<QByteArray> texts{carResponse(0), carResponse(2)};
        loadMeasurements(texts);
        QVERIFY(clickText(_session.app(), "自动EQ…"));

        // Cancelled before the result came.
        panel()->compute();
        QVERIFY(panel()->isComputing());
        panel()->cancel();
        settleFits();
        QVERIFY(!panel()->hasProposal());
        QVERIFY(!page()->curve()->preview().has_value());

        // Another output selected meanwhile.
        QVERIFY(clickText(_session.app(), "自动EQ…"));
        panel()->compute();
        QVERIFY(clickText(_session.app(), "FR"));
        settleFits();
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isComputing(), timeout);
        QVERIFY(!panel()->hasProposal());
        QVERIFY(!page()->curve()->preview().has_value());
        QVERIFY(panel()->resultText().isEmpty());

        // A band changed meanwhile: fitted again from the new bands.
        QVERIFY(clickText(_session.app(), "FL"));
        panel()->compute();
        Equalizer::setGain({0}, 4, -6);
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isComputing(), timeout);
        settleFits();
        QVERIFY(panel()->hasProposal());
        QVERIFY(sameCurve(page()->curve()->preview()->before, defaultFit(0, texts).before));

        // The program closed while a fit runs.
        panel()->compute();
        _session.start();
        settleFits();
    }
};

QTEST_MAIN(AutoEqPageTest)
#include "auto_eq_page_test.moc"
