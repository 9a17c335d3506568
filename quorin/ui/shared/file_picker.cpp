/*
 * Asks for file names through Qt's native dialogs and ties each dialog to the folder last used for
 * its kind of file. The three functions set up by nativeDialogs() start where startIn() says and
 * remember the folder after a choice; fileFilterFor() builds the filter text that goes into a
 * question.
 */
#include "quorin/ui/shared/file_picker.h"

#include "quorin/ui/shared/user_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace quorin {
namespace {

// The file picked, its folder remembered for the next dialog of its kind.
std::optional<QString> picked(const FileQuestion &question, const QString &path)
{
    // Qt returns an empty path on cancel; leaving here keeps the remembered folder as it was.
    if (path.isEmpty())
        return std::nullopt;
    settings::rememberFolder(question.kind, path);
    return path;
}

// Where the dialog starts: the folder of the last file of its kind, with the suggested name.
QString startIn(const FileQuestion &question)
{
    const QString folder = settings::lastFolder(question.kind);
    if (folder.isEmpty())
        return question.suggestedName;
    // A folder "/a" and the name "x.tuner" give "/a/x.tuner", so a save dialog opens there with
    // the name filled in.
    return question.suggestedName.isEmpty() ? folder
                                            : QDir(folder).filePath(question.suggestedName);
}

} // namespace

FilePicker FilePicker::nativeDialogs()
{
    FilePicker picker;
    picker.open = [](QWidget *parent, const FileQuestion &question) {
        return picked(question, QFileDialog::getOpenFileName(parent, question.title,
                                                             startIn(question), question.filter));
    };
    picker.save = [](QWidget *parent, const FileQuestion &question) {
        return picked(question, QFileDialog::getSaveFileName(parent, question.title,
                                                             startIn(question), question.filter));
    };
    picker.openSeveral = [](QWidget *parent, const FileQuestion &question) {
        const QStringList paths = QFileDialog::getOpenFileNames(parent, question.title,
                                                                startIn(question), question.filter);
        if (paths.isEmpty())
            return std::optional<QStringList>();
        // The first path stands for the whole selection.
        settings::rememberFolder(question.kind, paths.front());
        return std::optional<QStringList>(paths);
    };
    return picker;
}

QString fileFilterFor(files::FileRole role)
{
    QStringList filters;
    for (const auto &filter : files::dialogFilters(role))
        filters << QCoreApplication::translate(files::fileFormatContext, filter.name) + " " +
                       QString::fromStdString(filter.patterns);
    // Comes last because Qt preselects the first filter, which should be a format that serves the
    // role.
    filters << QCoreApplication::translate("quorin::FilePicker", "所有文件 (*)");
    return filters.join(";;");
}

} // namespace quorin
