// The program's file dialogs open in the folder the last file of their kind was picked in
// (presets, EQ files, measurements), kept between runs, each kind on its own. Real Qt file
// dialogs on the offscreen platform, answered by the test as a user would.

#include "quorin/ui/file_picker.h"
#include "quorin/ui/user_settings.h"
#include "tests/ui/support/ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quorin;

class FilePickerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _root;
    QString _openedIn; // the folder the last dialog answered opened in

    QString make(const QString &file)
    {
        const QString path = _root.filePath(file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly))
            qWarning("cannot create %s", qPrintable(path));
        return path;
    }

    // The file dialog shown now; nullptr while there is none.
    static QFileDialog *shownDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Answers the file dialog that opens next: notes the folder it shows and picks `file`.
    // The dialog is ended with the file selected rather than through its own Open button, which
    // first waits for its view of the folder to load; a dialog left open after 10 s is
    // cancelled, so that a failure ends the test instead of hanging it.
    void answerWith(const QString &file)
    {
        _openedIn.clear();
        auto *poll = new QTimer(this);
        auto *waited = new QElapsedTimer;
        waited->start();
        connect(poll, &QTimer::timeout, this, [this, poll, waited, file] {
            QFileDialog *dialog = shownDialog();
            if (dialog == nullptr && waited->elapsed() < 10000)
                return;
            poll->stop();
            poll->deleteLater();
            delete waited;
            if (dialog == nullptr)
                return;
            _openedIn = QDir(dialog->directory()).absolutePath();
            dialog->selectFile(file);
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        });
        poll->start(20);
    }

    static FileQuestion question(const QString &kind, const QString &suggestedName = {})
    {
        return {.title = "test", .filter = {}, .suggestedName = suggestedName, .kind = kind};
    }

private slots:
    void dialogsOpenWhereTheLastFileOfTheirKindWas()
    {
        ui_test::freshSettings();
        const QString preset = make("presets/car.tuner");
        const QString eq = make("eq/FL.txt");
        const QString presets = QFileInfo(preset).absolutePath();
        const FilePicker picker = FilePicker::nativeDialogs();

        answerWith(preset);
        QCOMPARE(picker.open(nullptr, question("presets")), std::optional(preset));
        QVERIFY(_openedIn != presets);

        // The next preset dialog, open or save, starts where that file was.
        answerWith(preset);
        QCOMPARE(picker.open(nullptr, question("presets")), std::optional(preset));
        QCOMPARE(_openedIn, presets);
        answerWith(presets + "/new.tuner");
        QCOMPARE(picker.save(nullptr, question("presets", "a.tuner")),
                 std::optional(presets + "/new.tuner"));
        QCOMPARE(_openedIn, presets);

        // Another kind keeps its own folder (before one, Qt's dialog offers the folder it last
        // showed); several files picked at once count too.
        answerWith(eq);
        QCOMPARE(picker.openSeveral(nullptr, question("eq")), std::optional(QStringList{eq}));
        answerWith(preset);
        QVERIFY(picker.open(nullptr, question("presets")).has_value());
        QCOMPARE(_openedIn, presets);
        answerWith(eq);
        QVERIFY(picker.open(nullptr, question("eq")).has_value());
        QCOMPARE(_openedIn, QFileInfo(eq).absolutePath());

        // Kept for the next run, in the settings.
        QCOMPARE(settings::lastFolder("presets"), presets);

        // A folder that is gone is not offered.
        QVERIFY(QDir(presets).removeRecursively());
        QCOMPARE(settings::lastFolder("presets"), QString());
        answerWith(eq);
        QVERIFY(picker.open(nullptr, question("presets")).has_value());
        QVERIFY(_openedIn != presets);
    }
};

QTEST_MAIN(FilePickerTest)
#include "file_picker_test.moc"
