#pragma once

#include "quorin/core/files/file_formats.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace quorin {

// What a file dialog shows: its title, the name filters ("tuner (*.tuner)", ";;" between
// several; empty for every file), when saving, the name it suggests, and the kind of file
// ("presets", "eq", "measurements"): the dialog opens in the folder the last file of that
// kind was picked in.
struct FileQuestion {
    QString title;
    QString filter;
    QString suggestedName;
    QString kind = {};
};

// Where the screens get the names of the files they read and write; the tests replace the
// native file dialogs with their own answers.
struct FilePicker {
    // An existing file to read, or nullopt when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const FileQuestion &question)> open;
    // A file name to write to, or nullopt when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const FileQuestion &question)> save;
    // One or more existing files to read, or nullopt when cancelled. A picker without it
    // offers one file through `open`.
    std::function<std::optional<QStringList>(QWidget *parent, const FileQuestion &question)>
        openSeveral = {};

    static FilePicker nativeDialogs();
};

// The name filters of a dialog that opens a file for `role`: every format that serves it, in
// the language shown ("文本文件 (*.txt *.csv *.frd)"), then every file.
QString fileFilterFor(files::FileRole role);

} // namespace quorin
