#pragma once

#include "quorin/core/editing/kept_work.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/shared/file_picker.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace quorin {

class ImportDialog;
class ModalDialog;

namespace home {

// The home page's preset files and the offline work that goes with them: "导入" reads a
// preset file into the store and sends it to the amplifier, "保存" writes the store to one;
// work done without an amplifier (edits, a preset file loaded) is set aside on connecting
// until the user decides whether it goes to the amplifier, to a file or away, and is asked
// about before it would be lost. Its dialogs open where the home page's dialogs open.
class PresetActions : public QObject {
    Q_OBJECT

public:
    explicit PresetActions(QWidget *home);

    void setFilePicker(FilePicker picker) { _files = std::move(picker); }

    void importPreset();
    void exportPreset();

    // Whether the program holds offline work that no amplifier and no file holds.
    bool hasOfflineWork() const;
    // When there is such work, asks whether to save it to a file before `action`, discard it
    // or cancel, and returns the question; otherwise runs `proceed` at once and returns
    // nullptr.
    ModalDialog *confirmOfflineWorkSaved(const QString &action, std::function<void()> proceed);

    // Whether the store is being sent to the amplifier now ("导入").
    bool importRunning() const;
    // Runs `then` once the running import has ended, with whether all of it arrived.
    void afterImport(std::function<void(bool complete)> then);
    // Stops the running import where it is, telling nothing.
    void stopImport();

    // A connection starts: the offline work is set aside (the amplifier's parameters will
    // replace it in the store), and the last link's password is forgotten.
    void setOfflineWorkAside();
    // The password the amplifier accepted on this link, to log in again when it is read again.
    void setLinkPassword(std::optional<std::uint32_t> password) { _linkPassword = password; }
    // Follows the link: what an amplifier holds once its parameters are loaded, the offline
    // work set aside on connecting, and what becomes of it when the link goes.
    void followLink();

private:
    void _loadPreset(const QString &path);
    // Sends the store to the amplifier slice by slice with progress; `complete` runs when all
    // of it arrived. An import that ends early is told, and the amplifier's parameters are
    // read again while the link is up.
    void _sendStoreToAmplifier(std::function<void()> complete);
    void _importEndedEarly(const QString &what);
    // Asks the amplifier for its parameters again, with progress; `then` runs once they are
    // in the store.
    void _readAmplifierAgain(std::function<void()> then);
    void _askAboutOfflineWork();
    void _sendOfflineWork();
    // Asks for a file and writes `contents` there; the file's name, or nullopt when the
    // user cancelled or writing failed (which is told).
    std::optional<QString> _writePresetFile(const DataCenter &contents);
    ModalDialog *_askToSaveToFile(const QString &text, std::function<DataCenter()> work,
                                  std::function<void()> proceed);

    QWidget *_home;
    FilePicker _files = FilePicker::nativeDialogs();
    KeptWork _kept{DataCenter::instance()};
    // Offline work set aside while connecting: the amplifier's parameters replace it in the
    // store, and the user decides whether it goes to the amplifier, to a file or away.
    std::optional<DataCenter> _offlineWork;
    bool _offlineWorkInFile = false;
    // The amplifier's parameters have arrived on this link.
    bool _linkReady = false;
    std::function<void()> _afterReload;
    std::optional<std::uint32_t> _linkPassword;
    QPointer<ImportDialog> _import;
    std::vector<std::function<void(bool)>> _afterImport;
    bool _importStopped = false;
    QPointer<ModalDialog> _offlineQuestion;
};

} // namespace home
} // namespace quorin
