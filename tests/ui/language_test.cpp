// The program in both languages: the About page switches every screen at once and back, the
// choice outlives the run, the start follows the command line, the choice and the system, and
// the English texts fit their widgets at the scale ctest runs it at (1, 1.5 and 2).

#include "quorin/ui/app/main.h"
#include "quorin/ui/shared/language.h"
#include "quorin/ui/shared/user_settings.h"
#include "tests/ui/support/language_check.h"
#include "tests/ui/support/ui_test_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

using namespace quorin;
using language::Language;

namespace {

constexpr int timeout = 60000;
constexpr int aboutTab = 4;

// Those of `texts` with Chinese in them, but for the About page's "中文", which names the
// language in its own words.
QStringList chineseLeft(const QStringList &texts)
{
    QStringList left = ui_test::withChinese(texts);
    left.removeIf([](const QString &text) { return text.endsWith(QStringLiteral(": 中文")); });
    return left;
}

// A tab's label as the tab buttons show it now.
QString tabLabel(int index)
{
    return QCoreApplication::translate("quorin::MyHomePage",
                                       MyHomePage::tabLabels[index].toUtf8().constData());
}

} // namespace

// Fails naming every entry of `list`, which should be empty.
#define VERIFY_NONE(list)                                                                          \
    do {                                                                                           \
        const QStringList found = (list);                                                          \
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));                                   \
    } while (false)

class LanguageTest : public QObject {
    Q_OBJECT

    ui_test::Session _session{timeout};

    MyHomePage *home() const { return _session.app()->homePage(); }

    void showTab(int index)
    {
        QVERIFY2(ui_test::clickText(_session.window(), tabLabel(index), timeout),
                 qPrintable(tabLabel(index)));
        QTRY_COMPARE(home()->currentTab(), index);
    }

    // What every tab shows, tab after tab, each behind its index.
    QStringList textsOfEveryTab()
    {
        QStringList texts;
        for (int index = 0; index < MyHomePage::tabLabels.size(); ++index) {
            showTab(index);
            texts << QString("tab %1").arg(index) << ui_test::shownTexts(_session.window());
        }
        return texts;
    }

    // Taps the About page's button for `language` and waits until the screens speak it.
    void switchOnTheAboutPage(const QString &button, Language expected)
    {
        showTab(aboutTab);
        QVERIFY(ui_test::clickText(_session.window(), button, timeout));
        QTRY_COMPARE(language::current(), expected);
        // The widgets hear of it in the next turn of the event loop.
        QTRY_COMPARE(chineseLeft(ui_test::shownTexts(_session.window())).isEmpty(),
                     expected == Language::English);
        // The page lights the language shown now, and only that one.
        const QString other = button == QLatin1String("English") ? "中文" : "English";
        QTRY_VERIFY(languageButton(button) != nullptr && languageButton(button)->isChecked());
        QVERIFY(languageButton(other) != nullptr && !languageButton(other)->isChecked());
    }

    QAbstractButton *languageButton(const QString &text)
    {
        for (auto *button : _session.window()->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && button->text() == text)
                return button;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        _session.start();
        _session.connect();
    }

    void cleanupTestCase()
    {
        language::use(Language::Chinese);
        _session.close();
    }

    void aboutPageSwitchesEveryScreenAtOnce()
    {
        const QStringList chinese = textsOfEveryTab();
        QVERIFY(!ui_test::withChinese(chinese).isEmpty());

        switchOnTheAboutPage("English", Language::English);
        VERIFY_NONE(chineseLeft(textsOfEveryTab()));
        QCOMPARE(settings::value("language").toString(), QString("en"));

        switchOnTheAboutPage("中文", Language::Chinese);
        QCOMPARE(textsOfEveryTab(), chinese);
        QCOMPARE(settings::value("language").toString(), QString("zh"));
    }

    void choiceOutlivesTheRun()
    {
        switchOnTheAboutPage("English", Language::English);
        _session.restart();
        QCOMPARE(language::current(), Language::English);
        VERIFY_NONE(chineseLeft(ui_test::shownTexts(_session.window())));

        language::choose(Language::Chinese);
        _session.restart();
        QCOMPARE(language::current(), Language::Chinese);
        _session.connect();
    }

    void startLanguage_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("system");
        QTest::addColumn<Language>("expected");

        QTest::newRow("English system") << ""
                                        << ""
                                        << "en_US" << Language::English;
        QTest::newRow("British system") << ""
                                        << ""
                                        << "en_GB" << Language::English;
        QTest::newRow("C locale") << ""
                                  << ""
                                  << "C" << Language::Chinese;
        QTest::newRow("Chinese system") << ""
                                        << ""
                                        << "zh_CN" << Language::Chinese;
        QTest::newRow("German system") << ""
                                       << ""
                                       << "de_DE" << Language::Chinese;
        QTest::newRow("chosen English") << "en"
                                        << ""
                                        << "C" << Language::English;
        QTest::newRow("chosen Chinese") << "zh"
                                        << ""
                                        << "en_US" << Language::Chinese;
        QTest::newRow("unreadable choice") << "fr"
                                           << ""
                                           << "en_US" << Language::English;
        QTest::newRow("command line over choice") << "en"
                                                  << "zh"
                                                  << "en_US" << Language::Chinese;
        QTest::newRow("command line over system") << ""
                                                  << "en"
                                                  << "C" << Language::English;
    }

    void startLanguage()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, asked);
        QFETCH(QString, system);
        QFETCH(Language, expected);

        settings::setValue("language", remembered);
        QCOMPARE(language::atStart(language::fromCode(asked), QLocale(system)), expected);
        settings::setValue("language", "zh");
    }

    void textsFitTheirWidgets_data()
    {
        QTest::addColumn<Language>("shown");
        QTest::addColumn<QSize>("window");

        QTest::newRow("Chinese") << Language::Chinese << QSize(1280, 720);
        QTest::newRow("English") << Language::English << QSize(1280, 720);
        QTest::newRow("English, smallest window")
            << Language::English << QuorinApp::minimumViewSize;
    }

    void textsFitTheirWidgets()
    {
        QFETCH(Language, shown);
        QFETCH(QSize, window);

        language::use(shown);
        _session.window()->resize(window);
        _session.app()->resize(window);
        for (int index = 0; index < MyHomePage::tabLabels.size(); ++index) {
            showTab(index);
            // A tab shown after the switch lays its nested layouts out over a few turns.
            QTRY_VERIFY2(ui_test::clippedTexts(_session.window()).isEmpty(),
                         qPrintable(ui_test::clippedTexts(_session.window()).join('\n')));
        }
        language::use(Language::Chinese);
        _session.window()->resize(1280, 720);
        _session.app()->resize(1280, 720);
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
