#pragma once

#include "quorin/ui/shared/file_picker.h"
#include "quorin/ui/shared/modal_dialog.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QStackedWidget;

namespace quorin {

class ClickButton;
class HistoryControls;
class ToastOverlay;

namespace home {
class PresetActions;
} // namespace home

// The home page: title bar with the connection state and the connect
// button, toolbar with import, export, undo, redo, tab buttons, mode selector and
// "写入DSP", and the five tuning pages.
class MyHomePage : public QWidget {
    Q_OBJECT

public:
    // The tab buttons' labels in tab order, as source texts of this class: shown translated.
    static inline const QStringList tabLabels{QT_TRANSLATE_NOOP("quorin::MyHomePage", "输入/输出"),
                                              QT_TRANSLATE_NOOP("quorin::MyHomePage", "低音管理"),
                                              QT_TRANSLATE_NOOP("quorin::MyHomePage", "EQ分频"),
                                              QT_TRANSLATE_NOOP("quorin::MyHomePage", "延时/相位"),
                                              QT_TRANSLATE_NOOP("quorin::MyHomePage", "关于")};

    explicit MyHomePage(QWidget *parent = nullptr);
    ~MyHomePage() override;

    int currentTab() const;
    // Where "导入" and "保存" get their file names from.
    void setFilePicker(FilePicker picker);

    // The toolbar's actions, as its buttons run them.
    void connectAction();
    void importPreset();
    void exportPreset();
    void saveDsp();

    QComboBox *modeSelector() const { return _modes; }
    QWidget *page(int index) const;
    ClickButton *saveDspButton() const { return _saveDsp; }
    HistoryControls *history() const { return _history; }

    // When the working parameters hold changes not yet written to the
    // selected mode, asks whether to write them there first, discard them
    // or cancel (a dismissed question cancels) and returns the question;
    // otherwise runs `proceed` at once and returns nullptr. `proceed` runs
    // unless the user cancels, after the written mode has left for the
    // amplifier.
    ModalDialog *confirmUnsavedChanges(const QString &action, std::function<void()> proceed);

    // Whether the program holds offline work that no amplifier and no file holds: edits made
    // or a preset file loaded without an amplifier (also while it is set aside during a
    // connection, until the user decided what becomes of it).
    bool hasOfflineWork() const;
    // When there is such work, asks whether to save it to a file before `action` (saving
    // asks for the file; a cancelled file dialog cancels), discard it or cancel, and returns
    // the question; otherwise runs `proceed` at once and returns nullptr.
    ModalDialog *confirmOfflineWorkSaved(const QString &action, std::function<void()> proceed);

    // Whether the store is being sent to the amplifier now ("导入").
    bool importRunning() const;
    // Runs `then` once the running import has ended, with whether all of it arrived.
    void afterImport(std::function<void(bool complete)> then);
    // Stops the running import where it is, telling nothing (the program is closing).
    void stopImport();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Sets the texts of the language now in use.
    void _retranslate();
    void _showUnsavedChanges();
    void _pickMode(int index);
    void _changeTab(int index);
    void _buildTitleBar(QHBoxLayout *bar);
    void _rebuildConnection();
    // The connect button's press while Bluetooth was last said to be unavailable.
    void _connectOnceBluetoothAnswers();
    void _rebuildToolbar();
    void _rebuildModes();
    void _handleInitStarted(int value);

    // Preset files and the offline work that goes with them.
    home::PresetActions *_presets;
    QStackedWidget *_tabController = nullptr;
    QHBoxLayout *_connectionGroup = nullptr;
    QHBoxLayout *_tabButtons = nullptr;
    QComboBox *_modes = nullptr;
    QWidget *_importButton = nullptr;
    QWidget *_exportButton = nullptr;
    QLabel *_modeLabel = nullptr;
    ClickButton *_saveDsp = nullptr;
    HistoryControls *_history = nullptr;
    bool _askingForBluetooth = false;
};

// The root view of the module: the home page under the toast overlay. It
// watches the window it lies in: closing it commits a value being typed and,
// while an amplifier is connected with changes not yet written to a mode,
// asks first (the amplifier loses its working parameters at power-off).
class QuorinApp : public QWidget {
    Q_OBJECT

public:
    // The smallest size at which every page stays usable: the equalizer
    // curve keeps a readable height, the band rows scroll sideways.
    static constexpr QSize minimumViewSize{1024, 640};

    explicit QuorinApp(QWidget *parent = nullptr);

    MyHomePage *homePage() const { return _home; }
    ToastOverlay *toasts() const { return _toasts; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MyHomePage *_home = nullptr;
    ToastOverlay *_toasts = nullptr;
    QWidget *_watchedWindow = nullptr;
    QPointer<ModalDialog> _closeQuestion;
    bool _closeConfirmed = false;
};

} // namespace quorin
