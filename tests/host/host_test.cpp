// The Norvane host run as the user runs it: a copy of the executable in a
// temporary folder, with or without a module in data/app.so beside it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The outcome of one run of the host, as _run collects it. When the program does not finish,
// `errors` holds the reason instead of its own error output.
struct Run {
    // Stays -1 after a crash or a run that did not finish. No test expects -1, so both fail the
    // exit code check.
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// What the stand-in module reports on one line "name: value".
QByteArray reported(const QByteArray &output, const QByteArray &name)
{
    const QByteArray prefix = name + ": ";
    for (const QByteArray &line : output.split('\n')) {
        // The match is anchored at the start of the line, so asking for "geometry" does not pick
        // up the "device geometry" line. The first match wins, and a name that was not reported
        // gives an empty array.
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

QList<QByteArray> reportedArguments(const QByteArray &output)
{
    QList<QByteArray> arguments;
    for (const QByteArray &line : output.split('\n')) {
        // The colon keeps the "argument count: " line out. The prefix is ten characters long,
        // hence mid(10), and the order of the lines is kept so that tests can check the order of
        // the arguments.
        if (line.startsWith("argument: "))
            arguments.push_back(line.mid(10));
    }
    return arguments;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and calls a `_data` slot before
// the test it feeds. The installed copies are shared between tests through `_folder`, while
// settings are separate for each run unless a test passes its own folder.
class HostTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void usage_data();
    void usage();
    void moduleFailures_data();
    void moduleFailures();
    void windowOpensScaledAndClosesWithZero_data();
    void windowOpensScaledAndClosesWithZero();
    void argumentsReachTheModuleAsUtf8();
    void windowOpensWhereItWasLeft();
    void settingsFileThatIsNoFileIsLeftAlone();

private:
    // A folder holding a copy of the host and, unless `module` is empty, that
    // file as data/app.so.
    QString _install(const QString &name, const QString &module);
    // Runs the installed copy to its end and collects what it wrote. Entries in `environment`
    // override the defaults set up here.
    Run _run(const QString &folder, const QStringList &arguments,
             const QList<QPair<QString, QString>> &environment = {});

    QTemporaryDir _folder;
};

void HostTest::initTestCase()
{
    // A failure here keeps the other tests from running, so a missing host or module is reported
    // once instead of by each test.
    QVERIFY(_folder.isValid());
    QVERIFY(QFile::exists(NORVANE_HOST));
    QVERIFY(QFile::exists(STAND_IN_MODULE));
}

QString HostTest::_install(const QString &name, const QString &module)
{
    const QString folder = _folder.filePath(name);
    // QFile::copy does not overwrite, so a folder that already has its host is reused as it is and
    // `module` is then ignored. A name must therefore stand for the same module in every call.
    if (!QFile::exists(folder + "/Norvane")) {
        // QVERIFY leaves its function with a plain return, which does not compile in a function
        // returning a QString. Inside the lambda it ends only the lambda: the failure is recorded
        // and the path is still returned.
        [&] {
            QVERIFY(QDir().mkpath(folder + "/data"));
            QVERIFY(QFile::copy(NORVANE_HOST, folder + "/Norvane"));
            if (!module.isEmpty())
                QVERIFY(QFile::copy(module, folder + "/data/app.so"));
        }();
    }
    return folder;
}

Run HostTest::_run(const QString &folder, const QStringList &arguments,
                   const QList<QPair<QString, QString>> &environment)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("QT_QPA_PLATFORM", "offscreen");
    variables.remove("QT_SCALE_FACTOR");
    variables.remove("STAND_IN_VIEW");
    // No system bus: Qt Bluetooth finds no adapter, as on a machine without one.
    variables.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    // Settings of its own, as on a machine where Norvane never ran (unless the test gives some).
    const QTemporaryDir settings;
    variables.insert("XDG_CONFIG_HOME", settings.path());
    // Inserted last so that they replace the defaults above, which is how a test supplies its own
    // XDG_CONFIG_HOME to keep settings from one run to the next.
    for (const auto &[name, value] : environment)
        variables.insert(name, value);

    QProcess process;
    process.setProcessEnvironment(variables);
    process.start(folder + "/Norvane", arguments);
    Run run;
    // The program gets two minutes to finish. After a timeout it is killed and waited for, so no
    // process is left running when `process` goes out of scope.
    if (!process.waitForStarted() || !process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        run.errors = "did not finish: " + process.errorString().toUtf8();
        return run;
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    // The exit code has a meaning only after a normal exit; after a crash the field keeps its -1.
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

void HostTest::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // This column and the next hold a fragment that the stream must contain, not its whole text.
    // An empty fragment is contained in any output and so checks nothing.
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("--simulate[=OPTIONS]")
                            << QByteArray();
    QTest::newRow("-h among other arguments")
        << QStringList{"something", "-h"} << 0 << QByteArray("Usage: Norvane") << QByteArray();
    // The same option makes the next row end in 2, so the 0 here shows that help is answered
    // before options are judged.
    QTest::newRow("help wins over invalid options")
        << QStringList{"--simulate=bands=40", "--help"} << 0 << QByteArray("Usage: Norvane")
        << QByteArray();
    QTest::newRow("invalid --simulate")
        << QStringList{"--simulate=bands=40"} << 2 << QByteArray() << QByteArray("--simulate");
    QTest::newRow("unknown --simulate key")
        << QStringList{"--simulate=colour=red"} << 2 << QByteArray() << QByteArray("colour");
    // A mistyped option does not start the program on real Bluetooth.
    QTest::newRow("mistyped --simulate") << QStringList{"--simualte"} << 2 << QByteArray()
                                         << QByteArray("unknown option '--simualte'");
    // The options Qt itself understands are let through, and the check still has to reach the
    // unknown one behind them.
    QTest::newRow("unknown option among Qt's own")
        << QStringList{"-platform", "offscreen", "--colour=red"} << 2 << QByteArray()
        << QByteArray("Usage: Norvane");
    QTest::newRow("--help lists every simulator option")
        << QStringList{"--help"} << 0 << QByteArray("drop-link-after=BYTES") << QByteArray();
    QTest::newRow("unknown language") << QStringList{"--language=fr"} << 2 << QByteArray()
                                      << QByteArray("--language takes zh (Chinese) or en");
    // --language is the last argument, so no value follows it and the message quotes an empty one.
    QTest::newRow("language without its value")
        << QStringList{"--simulate", "--language"} << 2 << QByteArray()
        << QByteArray("--language takes zh (Chinese) or en (English), not ''");
    // Past "--" nothing is the host's: without a module that ends in exit 1.
    QTest::newRow("--help after --")
        << QStringList{"--", "--help"} << 1 << QByteArray() << QByteArray("data/app.so");
}

void HostTest::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);

    // All rows share one folder without a module. An invalid option that slipped through would
    // thus end in exit 1 over the missing module, not in the 2 its row expects.
    const Run run = _run(_install("without-module", {}), arguments);

    // The program's own error text serves as the failure message, which says more than two
    // differing numbers.
    QVERIFY2(run.exitCode == exitCode, run.errors.constData());
    QVERIFY2(run.output.contains(output), run.output.constData());
    QVERIFY2(run.errors.contains(errors), run.errors.constData());
}

void HostTest::moduleFailures_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("viewBehaviour");
    QTest::addColumn<QByteArray>("reason");

    // Written once, before the rows run, and closed so that its content is on disk when _install
    // copies it as app.so.
    const QString notALibrary = _folder.filePath("not-a-library.so");
    QFile text(notALibrary);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    text.close();

    // An empty module path makes _install leave out data/app.so altogether.
    QTest::newRow("missing") << QString() << QString() << QByteArray("No such file");
    QTest::newRow("not a library") << notALibrary << QString() << QByteArray("cannot load");
    QTest::newRow("no entry point")
        << QString(MODULE_WITHOUT_ENTRY) << QString() << QByteArray("norvaneCreateView");
    // From here on the module loads, and STAND_IN_VIEW tells it how to fail when asked for its
    // view.
    QTest::newRow("no view") << QString(STAND_IN_MODULE) << QString("none")
                             << QByteArray("could not create its view");
    QTest::newRow("view creation throws")
        << QString(STAND_IN_MODULE) << QString("throw") << QByteArray("stand-in module gave up");
}

void HostTest::moduleFailures()
{
    QFETCH(QString, module);
    QFETCH(QString, viewBehaviour);
    QFETCH(QByteArray, reason);

    // The row's name is the folder's name, so each row gets an installation of its own. With a
    // shared name, later rows would reuse the first row's module.
    const QString folder = _install(QTest::currentDataTag(), module);
    const Run run = _run(folder, {"--simulate"}, {{"STAND_IN_VIEW", viewBehaviour}});

    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains((folder + "/data/app.so").toUtf8()), run.errors.constData());
    QVERIFY2(run.errors.contains(reason), run.errors.constData());
    QVERIFY2(!run.output.contains("title:"), "no window was shown");
}

void HostTest::windowOpensScaledAndClosesWithZero_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QByteArray>("geometry");
    QTest::addColumn<QByteArray>("deviceGeometry");
    QTest::addColumn<QByteArray>("pluginAnswer");

    QTest::newRow("100 %") << QStringList{"--simulate"} << "1" << QByteArray("10 10 1280 720")
                           << QByteArray("10 10 1280 720") << QByteArray("success true");
    // The window keeps its logical geometry at each scale while the device geometry grows with it:
    // at 1.5, 10 becomes 15, 1280 becomes 1920 and 720 becomes 1080.
    QTest::newRow("150 %") << QStringList{"--simulate"} << "1.5" << QByteArray("10 10 1280 720")
                           << QByteArray("15 15 1920 1080") << QByteArray("success true");
    QTest::newRow("200 %") << QStringList{"--simulate"} << "2" << QByteArray("10 10 1280 720")
                           << QByteArray("20 20 2560 1440") << QByteArray("success true");
    // Real Bluetooth LE without an adapter: the plugin is there and says so.
    QTest::newRow("Qt Bluetooth backend")
        << QStringList{} << "1" << QByteArray("10 10 1280 720") << QByteArray("10 10 1280 720")
        << QByteArray("success false");
}

void HostTest::windowOpensScaledAndClosesWithZero()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, scale);
    QFETCH(QByteArray, geometry);
    QFETCH(QByteArray, deviceGeometry);
    QFETCH(QByteArray, pluginAnswer);

    // _run removes any inherited QT_SCALE_FACTOR and then applies this one, so the row alone
    // decides the scale.
    QList<QPair<QString, QString>> environment{{"QT_SCALE_FACTOR", scale}};
    // Qt Bluetooth's D-Bus thread may still hold Qt Core's per-thread data when the process
    // ends (152 bytes inside Qt Core, no frame of ours): a leak report there says nothing
    // about the program. Crashes and undefined behaviour still fail the run.
    if (!arguments.contains("--simulate"))
        environment.append({QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0")});
    const Run run = _run(_install("stand-in", STAND_IN_MODULE), arguments, environment);

    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QCOMPARE(reported(run.output, "title"), QByteArray("Norvane"));
    QCOMPARE(reported(run.output, "geometry"), geometry);
    QCOMPARE(reported(run.output, "device geometry"), deviceGeometry);
    QCOMPARE(reported(run.output, "view covers the window"), QByteArray("yes"));
    QCOMPARE(reported(run.output, "window icon"), QByteArray("set"));
    QCOMPARE(reported(run.output, "plugin"), pluginAnswer);
}

void HostTest::argumentsReachTheModuleAsUtf8()
{
    // Ten arguments go in and eight come out: --simulate is the host's own, and --language with
    // its value becomes one argument. What follows "--" passes untouched, even --help and a
    // language the host would refuse before it.
    const QStringList arguments = {"--simulate=password=123456",
                                   "输入/输出",
                                   "--language",
                                   "en",
                                   "a b",
                                   "é",
                                   "--",
                                   "--simulate=x",
                                   "--language=fr",
                                   "--help"};
    const Run run = _run(_install("stand-in", STAND_IN_MODULE), arguments);

    QVERIFY2(run.exitCode == 0, run.errors.constData());
    // The host checked the language and hands it over first, in one form.
    const QList<QByteArray> expected = {"--language=en",
                                        "\xe8\xbe\x93\xe5\x85\xa5/\xe8\xbe\x93\xe5\x87\xba",
                                        "a b",
                                        "\xc3\xa9",
                                        "--",
                                        "--simulate=x",
                                        "--language=fr",
                                        "--help"};
    QCOMPARE(reportedArguments(run.output), expected);
    QCOMPARE(reported(run.output, "argument count"), QByteArray::number(expected.size()));
}

// The window's place and size outlive the run; a place on no screen there is now (a monitor
// unplugged) is not kept.
void HostTest::windowOpensWhereItWasLeft()
{
    // One settings folder for all four runs below; the fresh one _run makes for each run would
    // lose the saved place.
    const QTemporaryDir settings;
    const QString folder = _install("stand-in", STAND_IN_MODULE);
    const auto runPlacing = [&](const QString &place) {
        QList<QPair<QString, QString>> environment{{"XDG_CONFIG_HOME", settings.path()}};
        // Without a place, STAND_IN_VIEW stays unset and the window opens where the settings put
        // it. Runs therefore come in pairs: one moves the window, the next reports where it
        // opened.
        if (!place.isEmpty())
            environment.append({"STAND_IN_VIEW", "place:" + place});
        return _run(folder, {"--simulate"}, environment);
    };
    // This place fits the 800 x 600 screen: the window ends at 740 across and 530 down, so it has
    // to come back unchanged.
    Run run = runPlacing("40,30,700,500");
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    run = runPlacing({});
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QCOMPARE(reported(run.output, "geometry"), QByteArray("40 30 700 500"));

    // The offscreen platform's one screen is 800 x 600.
    run = runPlacing("5000,4000,700,500");
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    run = runPlacing({});
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    const QList<QByteArray> geometry = reported(run.output, "geometry").split(' ');
    // The size is checked first because the next check reads the parts by index, and an unreported
    // geometry would not have four.
    QCOMPARE(geometry.size(), 4);
    // Only the top left corner has to be on the screen; where exactly the window lands is left
    // open.
    QVERIFY2(geometry[0].toInt() >= 0 && geometry[0].toInt() < 800 && geometry[1].toInt() >= 0 &&
                 geometry[1].toInt() < 600,
             reported(run.output, "geometry").constData());
}

// A pipe where the settings file belongs would hold the start in open() for ever: the program
// starts from the defaults, says so, and neither reads nor replaces the pipe.
void HostTest::settingsFileThatIsNoFileIsLeftAlone()
{
    const QTemporaryDir settings;
    // mkfifo does not create folders, so the settings folder has to exist before the pipe is made
    // in it.
    QVERIFY(QDir().mkpath(settings.filePath("Norvane")));
    const QString fifo = settings.filePath("Norvane/Norvane.conf");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = _install("stand-in", STAND_IN_MODULE);
    // If the program did block on the pipe, _run would stop it after its time limit and the exit
    // code check would fail with -1.
    const Run run = _run(folder, {"--simulate"}, {{"XDG_CONFIG_HOME", settings.path()}});
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QVERIFY2(run.errors.contains("is not a regular file"), run.errors.constData());
    // Both halves are needed: the pipe must still be there, and it must not have been replaced by
    // a regular file when settings were saved.
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

// The test process itself shows no window, so it needs no GUI application; the windows belong to
// the host it starts.
QTEST_GUILESS_MAIN(HostTest)
#include "host_test.moc"
