/*
 * Fills a FilePicker with callbacks that run Qt's static file dialogs, which return once the user
 * has answered, and turns a cancelled dialog into std::nullopt.
 */
#include "quorin/ui/file_picker.h"

#include <QFileDialog>

namespace quorin {
namespace {

// Qt reports a cancelled dialog as an empty path, so a value handed on is not empty.
std::optional<QString> picked(const QString &path)
{
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

FilePicker FilePicker::nativeDialogs()
{
    FilePicker picker;
    picker.open = [](QWidget *parent, const FileQuestion &question) {
        return picked(
            QFileDialog::getOpenFileName(parent, question.title, QString(), question.filter));
    };
    picker.save = [](QWidget *parent, const FileQuestion &question) {
        return picked(QFileDialog::getSaveFileName(parent, question.title, question.suggestedName,
                                                   question.filter));
    };
    picker.openSeveral = [](QWidget *parent, const FileQuestion &question) {
        const QStringList paths =
            QFileDialog::getOpenFileNames(parent, question.title, QString(), question.filter);
        // Cancelling gives an empty list here, so a list handed on holds at least one path.
        return paths.isEmpty() ? std::nullopt : std::optional<QStringList>(paths);
    };
    return picker;
}

} // namespace quorin
