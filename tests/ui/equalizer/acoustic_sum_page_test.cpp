// The acoustic sum on the equalizer tab as a tuner meets it: every output on one graph with a
// legend that selects, a group of a woofer and a tweeter summed with its loss to cancellation,
// "自动对齐" applied — the amplifier receives exactly the delay and polarity frames that change
// and one undo takes them back — and groups kept while the tuner moves between outputs. Real
// widgets and events against the simulated amplifier; the file dialogs are answered by the
// test.

#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/protocol/message/delay_message.h"
#include "quorin/core/protocol/message/phase_message.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/acoustic_sum_panel.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
#include "quorin/ui/shared/toast.h"
#include "quorin/ui/shared/user_settings.h"
#include "tests/simulated/app_view.h"
#include "tests/ui/delay_bass/page_test_support.h"
#include "tests/ui/support/language_check.h"
#include "tests/ui/support/ui_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cmath>
#include <complex>
#include <numbers>
#include <variant>

using namespace quorin;

namespace {

constexpr int timeout = 60000;
constexpr int woofer = 0;  // FL
constexpr int tweeter = 2; // RL

bool clickText(QWidget *root, const QString &text)
{
    return ui_test::clickText(root, text, timeout);
}

// A speaker behind a fourth-order Linkwitz-Riley crossover at 2 kHz (low-pass for the woofer,
// high-pass for the tweeter), measured `lateMs` late and, when `inverted`, wired the wrong way
// round; with a phase column unless `withPhase` is false.
QByteArray speaker(bool highPass, double lateMs, bool inverted, bool withPhase = true)
{
    QByteArray rows = "* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n";
    for (double f = 20; f <= 20000; f *= 1.02) {
        const std::complex<double> s(0, f / 2000);
        const auto butterworth = 1.0 / (s * s + std::sqrt(2.0) * s + 1.0);
        auto response = highPass ? std::pow(s * s * butterworth, 2) : std::pow(butterworth, 2);
        response *= std::polar(inverted ? -1.0 : 1.0, -2 * std::numbers::pi * f * lateMs * 1e-3);
        rows += QByteArray::number(f, 'f', 3) + '\t' +
                QByteArray::number(85 + 20 * std::log10(std::abs(response)), 'f', 4);
        if (withPhase)
            rows += '\t' + QByteArray::number(std::arg(response) * 180 / std::numbers::pi, 'f', 4);
        rows += '\n';
    }
    return rows;
}

} // namespace

class AcousticSumPageTest : public QObject {
    Q_OBJECT

private:
    ui_test::Session _session{timeout};
    QTemporaryDir _folder;
    QStringList _measurementAnswer;

    EqualizerPage *page() const
    {
        return static_cast<EqualizerPage *>(_session.app()->homePage()->page(2));
    }
    AcousticSumPanel *panel() const { return page()->sumPanel(); }

    void start()
    {
        _session.start();
        _session.connect();
        QVERIFY(clickText(_session.app(), "EQ分频"));
        FilePicker picker;
        picker.openSeveral = [this](QWidget *, const FileQuestion &) {
            return std::optional(_measurementAnswer);
        };
        page()->fileBar()->setPicker(picker);
    }

    // Selects output `name` by its tile and loads `text` as its measurement.
    void measure(const QString &name, const QByteArray &text)
    {
        QVERIFY(clickText(_session.app(), name));
        _measurementAnswer = {ui_test::writeFile(_folder, name + ".txt", text)};
        QVERIFY(clickText(_session.app(), "加载测量"));
        QTRY_VERIFY_WITH_TIMEOUT(
            page()->fileBar()->hasMeasurement(DataCenter::currentEqualizerChannel()), timeout);
    }

    void typeInto(const QString &name, const QString &text)
    {
        auto *field = ui_test::findText(_session.app(), name);
        QVERIFY(field != nullptr);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    bool amplifierFollows() const
    {
        DataCenter view;
        return simulated::testing::appView(_session.amplifier(), view, nullptr) &&
               TuningState::of(view) == TuningState::of(DataCenter::instance());
    }

private slots:
    // "全部输出": one line per output, the selected one strong; a click on a legend entry
    // selects that output.
    void overlayShowsEveryOutputAndItsLegendSelects()
    {
        start();
        measure("RL", speaker(true, 0, false));
        auto *curve = page()->curve();
        QVERIFY(!curve->overlay().has_value());
        QVERIFY(clickText(_session.app(), "全部输出"));
        QTRY_VERIFY_WITH_TIMEOUT(curve->overlay().has_value(), timeout);
        const auto &lines = curve->overlay()->lines;
        QCOMPARE(lines.size(), std::size_t{channelCount});
        for (const auto &line : lines)
            QCOMPARE(line.strong, line.channel == tweeter);
        // The measured tweeter is drawn with its speaker: far below the others at 200 Hz.
        const auto &grid = autoeq::gridFrequencies();
        const auto at200 = static_cast<std::size_t>(
            std::lower_bound(grid.begin(), grid.end(), 200.0) - grid.begin());
        QVERIFY(lines[tweeter].levels[at200] < lines[woofer].levels[at200] - 30);

        curve->grab(); // paints, and so places the legend
        const auto entry = curve->legendEntryArea(woofer);
        QVERIFY(entry.has_value());
        QTest::mouseClick(curve, Qt::LeftButton, {}, entry->center().toPoint());
        QCOMPARE(DataCenter::currentEqualizerChannel(), woofer);
        QTRY_VERIFY_WITH_TIMEOUT(curve->overlay()->lines[woofer].strong, timeout);

        QVERIFY(clickText(_session.app(), "全部输出"));
        QTRY_VERIFY_WITH_TIMEOUT(!curve->overlay().has_value(), timeout);
    }

    // The acceptance path: a woofer and a tweeter measured 0.4 ms late and inverted; their
    // sum cancels at the crossover; 自动对齐 finds the delay and polarity, and 应用 sends just
    // those two frames as one step that one undo takes back.
    void groupSummedAlignedAppliedAndUndone()
    {
        start();
        const QByteArray low = speaker(false, 0, false);
        const QByteArray high = speaker(true, 0.4, true);
        measure("RL", high);
        measure("FL", low);
        QVERIFY(clickText(_session.app(), "合成…"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->isVisible() && !page()->gainBox(0)->isVisible(), timeout);
        QCOMPARE(panel()->group(), std::vector<int>{woofer});
        QVERIFY(clickText(_session.app(), "合成 RL"));
        QCOMPARE(panel()->group(), (std::vector<int>{woofer, tweeter}));
        auto *curve = page()->curve();
        QTRY_VERIFY_WITH_TIMEOUT(curve->overlay() && !curve->overlay()->sum.empty(), timeout);
        QVERIFY(!panel()->phaseEstimated());
        // No crossover in the outputs: the range is typed.
        typeInto("对齐下限", "1000");
        typeInto("对齐上限", "4000");
        QTRY_VERIFY_WITH_TIMEOUT(panel()->lossText().endsWith("（1000–4000 Hz）"), timeout);

        // What the search finds from the same measurements and settings.
        const auto &grid = autoeq::gridFrequencies();
        acoustic::AlignmentRequest request{.responses = {},
                                           .delays = {0, 0},
                                           .inverted = {false, false},
                                           .lowHz = 1000,
                                           .highHz = 4000};
        for (const auto &[channel, text] : {std::pair{woofer, low}, std::pair{tweeter, high}}) {
            const auto measured =
                std::get<tuning::Measurement>(tuning::parseMeasurement(text.toStdString()));
            request.responses.push_back(
                acoustic::product(acoustic::outputResponse(DataCenter::instance(), channel),
                                  acoustic::measuredResponse(measured, grid).values));
        }
        const auto expected = acoustic::align(request);
        QCOMPARE(expected.delays, (std::vector<std::int64_t>{20, 0}));
        QCOMPARE(expected.inverted, (std::vector<bool>{false, true}));

        const auto state = TuningState::of(DataCenter::instance());
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
        page_test::FrameTap tap;
        QVERIFY(clickText(_session.app(), "自动对齐"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isAligning(), timeout);
        QVERIFY(!curve->overlay()->proposedSum.empty());
        QCOMPARE(panel()->resultText(),
                 QString("合成损失 %1 dB → %2 dB：FL 延时 0.00 → 0.40 ms，RL 反相")
                     .arg(QString::number(expected.lossBefore, 'f', 1),
                          QString::number(expected.lossAfter, 'f', 1)));
        QVERIFY(tap.codes.empty());
        QCOMPARE(TuningState::of(DataCenter::instance()), state);

        QVERIFY(clickText(_session.app(), "应用"));
        QCOMPARE(tap.codes,
                 (std::vector<int>{DelayMessage(woofer).code(), PhaseMessage(tweeter).code()}));
        const auto &mode = DataCenter::instance().activeMode;
        QCOMPARE(mode.delays[woofer], 20);
        QCOMPARE(mode.phases[tweeter], 1);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(
            _session.app()->toasts()->texts().contains(
                "已自动对齐 FL/RL：" + QString("合成损失 %1 dB → %2 dB：FL 延时 "
                                               "0.00 → 0.40 ms，RL 反相")
                                           .arg(QString::number(expected.lossBefore, 'f', 1),
                                                QString::number(expected.lossAfter, 'f', 1))),
            timeout);
        // Aligned, the sum over the range loses almost nothing.
        QTRY_VERIFY_WITH_TIMEOUT(panel()->lossText() ==
                                     QString("合成损失 %1 dB（1000–4000 Hz）")
                                         .arg(QString::number(expected.lossAfter, 'f', 1)),
                                 timeout);

        QCOMPARE(History::instance().undoCount(), std::size_t{1});
        QCOMPARE(History::undoName(), std::string("自动对齐 FL/RL"));
        QVERIFY(clickText(_session.app(), "撤销"));
        QCOMPARE(TuningState::of(DataCenter::instance()), state);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);

        // A range that is not one refuses and changes nothing.
        typeInto("对齐下限", "10");
        QVERIFY(clickText(_session.app(), "自动对齐"));
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::topDialogText(_session.app()),
                                  QString("不能自动对齐：对齐范围应在 20–20000 Hz 之间，"
                                          "下限低于上限"),
                                  timeout);
        QVERIFY(clickText(_session.app(), "确定"));
        QVERIFY(!panel()->hasProposal());
        QCOMPARE(TuningState::of(DataCenter::instance()), state);

        QVERIFY(clickText(_session.app(), "关闭"));
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isVisible() && page()->gainBox(0)->isVisible(), timeout);
        QVERIFY(!curve->overlay().has_value());
    }

    // A tweeter measured only up to 1973 Hz cannot be aligned over 1000-4000 Hz: the panel says
    // what the measurements cover and nothing changes.
    void rangeBeyondTheMeasurementsIsRefused()
    {
        start();
        QByteArray shortTweeter = "* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n";
        for (double f = 203; f < 1973; f *= 1.02)
            shortTweeter += QByteArray::number(f, 'f', 3) + "\t85\t0\n";
        measure("RL", shortTweeter);
        measure("FL", speaker(false, 0, false));
        QVERIFY(clickText(_session.app(), "合成…"));
        QVERIFY(clickText(_session.app(), "合成 RL"));
        typeInto("对齐下限", "1000");
        typeInto("对齐上限", "4000");
        const auto state = TuningState::of(DataCenter::instance());
        QVERIFY(clickText(_session.app(), "自动对齐"));
        QTRY_VERIFY_WITH_TIMEOUT(
            ui_test::topDialogText(_session.app()).startsWith("不能自动对齐：测量只覆盖 1004–"),
            timeout);
        QVERIFY(ui_test::topDialogText(_session.app()).contains("，不到对齐范围 1000–4000 Hz"));
        QVERIFY(clickText(_session.app(), "确定"));
        QVERIFY(!panel()->hasProposal());
        QCOMPARE(TuningState::of(DataCenter::instance()), state);
    }

    // Two groups at once: selecting an output of one brings it back; a speaker measured
    // without phase has it estimated, and the panel says so.
    void groupsAreKeptAndEstimatedPhaseIsNamed()
    {
        start();
        measure("FR", speaker(false, 0, false));
        measure("RR", speaker(true, 0, false, false));
        QVERIFY(clickText(_session.app(), "FL"));
        QVERIFY(clickText(_session.app(), "合成…"));
        QVERIFY(clickText(_session.app(), "合成 RL"));
        QCOMPARE(panel()->group(), (std::vector<int>{0, 2}));
        QVERIFY(!panel()->phaseEstimated());

        QVERIFY(clickText(_session.app(), "FR"));
        QCOMPARE(panel()->group(), (std::vector<int>{0, 2})); // FR is in no group
        // The graph shows the selected FR, its line strong, beside the group it sums.
        QTRY_VERIFY_WITH_TIMEOUT(
            page()->curve()->overlay() && page()->curve()->overlay()->lines.size() == 3, timeout);
        {
            const auto &lines = page()->curve()->overlay()->lines;
            QCOMPARE(lines[1].channel, 1);
            QVERIFY(lines[1].strong && !lines[0].strong && !lines[2].strong);
            QVERIFY(std::isfinite(lines[1].levels[500]));
            QVERIFY(!page()->curve()->overlay()->sum.empty());
        }
        QVERIFY(clickText(_session.app(), "新组"));
        QVERIFY(clickText(_session.app(), "合成 RR"));
        QCOMPARE(panel()->group(), (std::vector<int>{1, 3}));
        QVERIFY(panel()->phaseEstimated());
        QTRY_VERIFY_WITH_TIMEOUT(page()->curve()->overlay() &&
                                     page()->curve()->overlay()->note == "相位由幅度估算",
                                 timeout);
        QVERIFY(ui_test::findText(_session.app(), "相位由幅度估算") != nullptr);

        QVERIFY(clickText(_session.app(), "RL"));
        QTRY_COMPARE_WITH_TIMEOUT(panel()->group(), (std::vector<int>{0, 2}), timeout);
        QVERIFY(!panel()->phaseEstimated());
        QVERIFY(clickText(_session.app(), "RR"));
        QTRY_COMPARE_WITH_TIMEOUT(panel()->group(), (std::vector<int>{1, 3}), timeout);
        // An output joining one group leaves the other.
        QVERIFY(clickText(_session.app(), "合成 FL"));
        QCOMPARE(panel()->group(), (std::vector<int>{0, 1, 3}));
        QVERIFY(clickText(_session.app(), "RL"));
        QTRY_COMPARE_WITH_TIMEOUT(panel()->group(), std::vector<int>{2}, timeout);
    }

    // A change of language while the panel shows a group's sum and a proposal: every text, the
    // loss and the proposal included, is made again in the new language and back, without
    // losing the proposal or changing a setting; the graph's legend is painted in the new words,
    // and so is its note on an estimated phase.
    void textsFollowTheLanguage()
    {
        start();
        measure("RL", speaker(true, 0.4, true));
        measure("FL", speaker(false, 0, false));
        QVERIFY(clickText(_session.app(), "合成…"));
        QVERIFY(clickText(_session.app(), "合成 RL"));
        typeInto("对齐下限", "1000");
        typeInto("对齐上限", "4000");
        QVERIFY(clickText(_session.app(), "自动对齐"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->hasProposal() && !panel()->isAligning(), timeout);
        auto *curve = page()->curve();
        curve->grab(); // paints, and so places the legend
        const auto legend = curve->legendEntryArea(woofer);
        QVERIFY(legend.has_value());
        const QString result = panel()->resultText();
        const QString loss = panel()->lossText();
        const QStringList shown = ui_test::shownTexts(page());
        for (const QString &text : {result, loss})
            QVERIFY2(!ui_test::withChinese({text}).isEmpty(), qPrintable(text));
        const auto state = TuningState::of(DataCenter::instance());
        {
            ui_test::StandInTranslation standIn;
            QTRY_COMPARE_WITH_TIMEOUT(ui_test::withChinese(ui_test::shownTexts(page())),
                                      QStringList(), timeout);
            QVERIFY(panel()->hasProposal());
            QCOMPARE(ui_test::withChinese({panel()->resultText(), panel()->lossText()}),
                     QStringList());
            // The words right of the outputs' entries ("合成", "幅度和", "对齐后") are
            // narrower now: the entries move.
            curve->grab();
            QVERIFY(curve->legendEntryArea(woofer) != legend);
        }
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::shownTexts(page()), shown, timeout);
        QVERIFY(panel()->hasProposal());
        QCOMPARE(panel()->resultText(), result);
        QCOMPARE(panel()->lossText(), loss);
        curve->grab();
        QCOMPARE(curve->legendEntryArea(woofer), legend);
        QCOMPARE(TuningState::of(DataCenter::instance()), state);

        measure("RL", speaker(true, 0, false, false));
        QTRY_VERIFY_WITH_TIMEOUT(curve->overlay() && curve->overlay()->note == "相位由幅度估算",
                                 timeout);
        {
            ui_test::StandInTranslation standIn;
            QTRY_COMPARE_WITH_TIMEOUT(curve->overlay()->note, QString("xxxxxxx"), timeout);
        }
        QTRY_COMPARE_WITH_TIMEOUT(curve->overlay()->note, QString("相位由幅度估算"), timeout);
    }

    // The sum stays on the graph while its tab is away: a change made meanwhile on another tab
    // (a delay typed, the language switched) is summed again for when the tab comes back.
    void sumOutlivesChangesMadeOnAnotherTab()
    {
        start();
        measure("RL", speaker(true, 0, false));
        measure("FL", speaker(false, 0, false));
        QVERIFY(clickText(_session.app(), "合成…"));
        QVERIFY(clickText(_session.app(), "合成 RL"));
        auto *curve = page()->curve();
        QTRY_VERIFY_WITH_TIMEOUT(curve->overlay() && !curve->overlay()->sum.empty(), timeout);
        const QString loss = panel()->lossText();

        QVERIFY(clickText(_session.app(), "延时/相位"));
        Delay::set({2}, 0.3);
        {
            ui_test::StandInTranslation standIn;
            QTest::qWait(50);
        }
        QTest::qWait(50);
        QVERIFY(clickText(_session.app(), "EQ分频"));
        QTRY_VERIFY_WITH_TIMEOUT(panel()->isVisible(), timeout);
        QVERIFY(curve->overlay() && !curve->overlay()->sum.empty());
        QVERIFY(!panel()->lossText().isEmpty());
        QVERIFY(panel()->lossText() != loss); // summed with the new delay
    }

    // The graph's display choices are kept for the next run: the smoothing of the
    // measurements and every output on the graph. A first run shows neither.
    void displayChoicesOutliveTheRun()
    {
        start();
        auto *smoothing = page()->fileBar()->smoothingBox();
        smoothing->setFocus();
        QTest::keyClick(smoothing, Qt::Key_End);
        QCOMPARE(page()->fileBar()->smoothing(), tuning::Smoothing::thirdOctave);
        QVERIFY(clickText(_session.app(), "全部输出"));
        QVERIFY(panel()->overlayShown());

        _session.restart();
        QVERIFY(clickText(_session.app(), "EQ分频"));
        QCOMPARE(page()->fileBar()->smoothing(), tuning::Smoothing::thirdOctave);
        QCOMPARE(page()->fileBar()->smoothingBox()->currentText(), QString("1/3 倍频程"));
        QVERIFY(panel()->overlayShown());
        QTRY_VERIFY_WITH_TIMEOUT(page()->curve()->overlay().has_value(), timeout);

        start();
        QCOMPARE(page()->fileBar()->smoothing(), tuning::Smoothing::sixthOctave);
        QVERIFY(!panel()->overlayShown());
        QVERIFY(!page()->curve()->overlay().has_value());
    }

    // What the settings file holds for the switch, written by hand or damaged, is on only where
    // it says so.
    void keptSwitchReadAsWritten_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("shown");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("maybe") << "maybe" << false;
        QTest::newRow("empty") << "" << false;
    }

    void keptSwitchReadAsWritten()
    {
        QFETCH(QString, kept);
        QFETCH(bool, shown);
        start();
        settings::setValue("curve/allOutputs", kept);
        _session.restart();
        QVERIFY(clickText(_session.app(), "EQ分频"));
        QCOMPARE(panel()->overlayShown(), shown);
    }
};

QTEST_MAIN(AcousticSumPageTest)
#include "acoustic_sum_page_test.moc"
