#include "quorin/ui/app/preset_actions.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/core/files/config.h"
#include "quorin/core/models/device.h"
#include "quorin/core/models/effect.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/protocol/message/authenticate_message.h"
#include "quorin/core/store/parameter_ranges.h"
#include "quorin/ui/app/mode_selector.h"
#include "quorin/ui/app/unsaved_changes.h"
#include "quorin/ui/shared/file_result_text.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/progress_dialogs.h"
#include "quorin/ui/shared/toast.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

namespace quorin::home {
namespace {

namespace bus = broadcast_receiver;

// Tells which values of a loaded preset file were moved onto the amplifier's steps; nothing
// when none was.
void tellMovedOntoSteps(QWidget *host, const QString &name, const std::vector<MovedOntoStep> &moved)
{
    if (moved.empty())
        return;
    constexpr std::size_t listed = 6;
    QStringList lines;
    for (std::size_t i = 0; i < std::min(moved.size(), listed); ++i)
        lines << movedOntoStepText(moved[i]);
    if (moved.size() > listed)
        lines << PresetActions::tr("……（共%1处）").arg(moved.size());
    const QString text =
        PresetActions::tr("%1 中有%2个数值不在放大器的 0.25 dB 步进上，已改为最近的步进：\n%3")
            .arg(name, QString::number(moved.size()), lines.join('\n'));
    const int height = 110 + 20 * static_cast<int>(lines.size());
    auto *dialog = new MessageDialog(host, text, {PresetActions::tr("确定")}, QSize(460, height));
    dialog->setObjectName("movedOntoStepsDialog");
    dialog->open();
}

// A value of a preset loaded offline that the amplifier cannot use: it loads and shows as it
// is, but work holding it is not sent.
void tellUnusableValue(QWidget *host, const QString &name, const OutOfRange &unusable)
{
    auto *dialog =
        new MessageDialog(host,
                          PresetActions::tr("%1 中有放大器不能使用的数值：\n%2\n"
                                            "可以离线查看和修改，改正之前不能发送到放大器。")
                              .arg(name, outOfRangeText(unusable)),
                          {PresetActions::tr("确定")}, QSize(460, 170));
    dialog->setObjectName("unusableValueDialog");
    dialog->open();
}

// Why a preset file cannot be taken, in the screens' words (the English reason is in the
// log); nothing of it is loaded.
void refuseImport(QWidget *host, const QString &name, const FileResult &result)
{
    (new MessageDialog(host,
                       PresetActions::tr("不能导入 %1：%2").arg(name, fileProblemText(result)),
                       {PresetActions::tr("确定")}, QSize(360, 160)))
        ->open();
}

} // namespace

PresetActions::PresetActions(QWidget *home)
    : QObject(home)
    , _home(home)
{}

void PresetActions::setOfflineWorkAside()
{
    // The amplifier's parameters will replace the store: offline work is set aside until the
    // user says what becomes of it.
    const auto &store = DataCenter::instance();
    _offlineWork.reset();
    if (_kept.differsFromAmplifier(store)) {
        _offlineWork = store;
        _offlineWorkInFile = !_kept.differsFromFile(store);
    }
    _linkPassword.reset();
}

void PresetActions::followLink()
{
    auto &store = DataCenter::instance();
    if (store.connected && store.inited && !_linkReady) {
        _linkReady = true;
        if (Solo::reconnectedWithOtherMutes())
            showToast(tr("放大器的静音在断线期间被改过，已保留放大器现有的静音"));
        if (_afterReload) {
            std::exchange(_afterReload, nullptr)();
            return;
        }
        if (_offlineWork)
            _askAboutOfflineWork();
        else
            _kept.keptByAmplifier(store);
        return;
    }
    if (store.connected)
        return;
    // The link is gone.
    if (_offlineQuestion && !_offlineQuestion->isClosing())
        _offlineQuestion->done(std::nullopt);
    _afterReload = nullptr;
    _linkPassword.reset();
    if (_offlineWork && !holdSameTuning(store, *_offlineWork)) {
        // Nothing was decided (or sending it ended early): the offline work comes back as it
        // was, still offline work.
        store = *_offlineWork;
        store.connected = false;
        store.inited = false;
        Device::refresh();
        bus::BroadcastReceiver::instance().publish<int>(bus::topicDataUpdated, 0);
        showToast(tr("离线修改仍保留在程序中，没有发送到放大器"));
    } else if (_linkReady && !_offlineWork) {
        // Every change went to the amplifier: what the store holds now is what it holds.
        _kept.keptByAmplifier(store);
    }
    _offlineWork.reset();
    _linkReady = false;
}

void PresetActions::_askAboutOfflineWork()
{
    auto &store = DataCenter::instance();
    const DataCenter &work = *_offlineWork;
    if (holdSameTuning(work, store)) {
        // The amplifier holds it already.
        _offlineWork.reset();
        _kept.keptByAmplifier(store);
        return;
    }
    const bool sameBands = work.eqValidNumbers == store.eqValidNumbers;
    const auto unusable = firstUnusable(withWorkingModeStored(work));
    QString text;
    QStringList buttons;
    std::vector<std::function<void()>> actions;
    QPointer<PresetActions> self(this);
    if (!sameBands) {
        text = tr("程序中有离线修改，放大器还没有收到。\n"
                  "它们的均衡频段数与这台放大器不同，不能发送到放大器。");
    } else if (unusable) {
        text = tr("程序中有离线修改，放大器还没有收到。\n"
                  "其中有放大器不能使用的数值（%1），不能发送到放大器。")
                   .arg(outOfRangeText(*unusable));
    } else {
        text = tr("程序中有离线修改，放大器还没有收到。\n"
                  "要把它们发送到放大器，还是载入放大器现有的参数？");
        buttons << tr("发送到放大器");
        actions.emplace_back([self] { self->_sendOfflineWork(); });
    }
    const auto loadAmplifiers = [self] {
        self->_offlineWork.reset();
        self->_kept.keptByAmplifier(DataCenter::instance());
        showToast(tr("已载入放大器的参数"));
    };
    if (_offlineWorkInFile) {
        buttons << tr("载入放大器参数");
        actions.emplace_back(loadAmplifiers);
    } else {
        buttons << tr("保存到文件后载入放大器参数") << tr("放弃离线修改");
        actions.emplace_back([self, loadAmplifiers] {
            if (self->_writePresetFile(withWorkingModeStored(*self->_offlineWork)))
                loadAmplifiers();
            else
                self->_askAboutOfflineWork(); // not saved: nothing is decided yet
        });
        actions.emplace_back(loadAmplifiers);
    }
    buttons << tr("取消连接");
    auto *dialog = new MessageDialog(ModalDialog::hostOf(_home), text, buttons, QSize(560, 170));
    dialog->setObjectName("offlineWorkDialog");
    _offlineQuestion = dialog;
    dialog->open([self, actions](ModalDialog::Result result) {
        if (!self || !self->_offlineWork || !DataCenter::instance().connected)
            return;
        if (result && *result >= 0 && *result < static_cast<int>(actions.size())) {
            actions[static_cast<std::size_t>(*result)]();
            return;
        }
        // Cancelled: the link goes, and the offline work comes back with it.
        BluetoothLECommunicator::instance().disconnect();
    });
}

void PresetActions::_sendOfflineWork()
{
    auto &store = DataCenter::instance();
    const DataCenter work = withWorkingModeStored(*_offlineWork);
    // As an import of a preset file holding the offline work: its modes and globals, the
    // amplifier's own facts kept.
    if (const auto taken = Config::decode(Config::encode(work), store); !taken) {
        engine::log("offline work: " + taken.reason);
        (new MessageDialog(ModalDialog::hostOf(_home),
                           tr("不能发送离线修改：%1").arg(fileProblemText(taken)), {tr("确定")},
                           QSize(360, 160)))
            ->open();
        _askAboutOfflineWork();
        return;
    }
    Device::refresh();
    bus::BroadcastReceiver::instance().publish<int>(bus::topicDataUpdated, 0);
    const int workMode = work.effect;
    QPointer<PresetActions> self(this);
    _sendStoreToAmplifier([self, workMode] {
        if (!self)
            return;
        self->_offlineWork.reset();
        // The mode the offline work was tuned in plays, as it did offline.
        if (DataCenter::instance().effect != workMode)
            Effect::set(workMode);
        self->_kept.keptByAmplifier(DataCenter::instance());
        showToast(tr("离线修改已发送到放大器"));
    });
}

void PresetActions::_readAmplifierAgain(std::function<void()> then)
{
    _afterReload = std::move(then);
    _linkReady = false;
    // An amplifier with a password asks for it again; the one it accepted on this link is
    // given. Without it the user connects anew.
    QPointer<PresetActions> self(this);
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicAuthenticate, [self](int value) {
        if (!self || value == 1)
            return;
        if (value == 0 && self->_linkPassword) {
            AuthenticateMessage(*self->_linkPassword).send();
            return;
        }
        showToast(tr("放大器要求重新输入密码，请重新连接"));
        BluetoothLECommunicator::instance().disconnect();
    });
    // First the store stops counting as loaded, or the dialog would close at once.
    Device::requestImage();
    (new InitDialog(ModalDialog::hostOf(_home), false))->open([](ModalDialog::Result) {
        bus::BroadcastReceiver::instance().unsubscribe(bus::topicAuthenticate);
    });
}

bool PresetActions::hasOfflineWork() const
{
    const auto &store = DataCenter::instance();
    if (_offlineWork)
        return !_offlineWorkInFile;
    return !store.connected && _kept.unsaved(store);
}

ModalDialog *PresetActions::confirmOfflineWorkSaved(const QString &action,
                                                    std::function<void()> proceed)
{
    if (!hasOfflineWork()) {
        proceed();
        return nullptr;
    }
    QPointer<PresetActions> self(this);
    return _askToSaveToFile(
        tr("有尚未保存到文件的离线修改（没有发送到放大器）。\n%1前要先把它们保存到文件吗？")
            .arg(action),
        [self] {
            return withWorkingModeStored(self->_offlineWork ? *self->_offlineWork
                                                            : DataCenter::instance());
        },
        std::move(proceed));
}

ModalDialog *PresetActions::_askToSaveToFile(const QString &text, std::function<DataCenter()> work,
                                             std::function<void()> proceed)
{
    auto *dialog =
        new MessageDialog(ModalDialog::hostOf(_home), text,
                          {tr("保存到文件"), tr("放弃修改"), tr("取消")}, QSize(460, 150));
    dialog->setObjectName("saveWorkDialog");
    QPointer<PresetActions> self(this);
    dialog->open(
        [self, work = std::move(work), proceed = std::move(proceed)](ModalDialog::Result result) {
            if (!self)
                return;
            if (result == 1) {
                proceed();
            } else if (result == 0) {
                const DataCenter contents = work();
                if (self->_writePresetFile(contents)) {
                    if (!self->_offlineWork)
                        self->_kept.keptInFile(DataCenter::instance());
                    proceed();
                }
            }
        });
    return dialog;
}

std::optional<QString> PresetActions::_writePresetFile(const DataCenter &contents)
{
    QWidget *host = ModalDialog::hostOf(_home);
    const auto path = _files.save(
        host,
        {.title = tr("保存预设文件"), .filter = {}, .suggestedName = "a.tuner", .kind = "presets"});
    if (!path)
        return std::nullopt;
    const auto saved = Config::save(filesystemPath(*path), contents);
    if (!saved) {
        // The English reason is in the log.
        (new MessageDialog(host, tr("保存失败：%1").arg(fileProblemText(saved)), {tr("确定")},
                           QSize(340, 150)))
            ->open();
        return std::nullopt;
    }
    return QFileInfo(*path).fileName();
}

void PresetActions::importPreset()
{
    QWidget *host = ModalDialog::hostOf(_home);
    const auto path = _files.open(
        host, {.title = {}, .filter = "tuner (*.tuner)", .suggestedName = {}, .kind = "presets"});
    if (!path)
        return;
    const std::filesystem::path file = filesystemPath(*path);
    const QString name = QFileInfo(*path).fileName();
    // A file that is no preset file at all is called that, not a preset of
    // another model.
    std::vector<std::uint8_t> bytes;
    DataCenter scratch;
    auto checked = Config::readFile(file, bytes);
    if (checked)
        checked = Config::decode(bytes, scratch);
    if (!checked) {
        engine::log("Config.load " + file.string() + ": " + checked.reason);
        refuseImport(host, name, checked);
        return;
    }
    if (!Config::isMatch(file)) {
        (new MessageDialog(host, tr("不是同一机型，不能导入！"), {tr("确定")}))->open();
        return;
    }
    // What goes to the amplifier must be what it can use; offline the file loads and the
    // value is pointed out.
    moveOntoAmplifierSteps(scratch);
    if (const auto unusable = firstUnusable(scratch);
        unusable && DataCenter::instance().connected) {
        const auto refused = FileResult::valueOutOfRange(*unusable);
        engine::log("Config.load " + file.string() + ": " + refused.reason);
        refuseImport(host, name, refused);
        return;
    }
    // The file replaces the working parameters: what would be lost is asked about first.
    QPointer<PresetActions> self(this);
    const auto load = [self, path = *path] {
        if (self)
            self->_loadPreset(path);
    };
    const auto &store = DataCenter::instance();
    if (store.connected && store.hasUnsavedChanges()) {
        // Writing them to a mode first would not keep them: the file replaces every mode.
        _askToSaveToFile(
            tr("%1有尚未写入DSP的修改，导入的文件会替换它们。\n导入前要先把它们保存到文件吗？")
                .arg(modeName(store.effect)),
            [] { return withWorkingModeStored(DataCenter::instance()); }, load);
        return;
    }
    confirmOfflineWorkSaved(ActionName::tr("导入"), load);
}

void PresetActions::_loadPreset(const QString &path)
{
    QWidget *host = ModalDialog::hostOf(_home);
    const QString name = QFileInfo(path).fileName();
    const auto loaded = Config::load(filesystemPath(path));
    if (!loaded) {
        refuseImport(host, name, loaded);
        return;
    }
    // A value between the amplifier's steps would show one value and send another.
    const auto moved = moveOntoAmplifierSteps(DataCenter::instance());
    // Whatever becomes of the transfer, the screens show what the store
    // now holds.
    Device::refresh();
    bus::BroadcastReceiver::instance().publish<int>(bus::topicDataUpdated, 0);
    _kept.keptInFile(DataCenter::instance());
    if (!DataCenter::instance().connected) {
        // Without an amplifier loading a file is offline editing.
        showToast(tr("已载入 %1").arg(name));
        tellMovedOntoSteps(host, name, moved);
        if (const auto unusable = firstUnusable(DataCenter::instance()))
            tellUnusableValue(host, name, *unusable);
        return;
    }
    _sendStoreToAmplifier([host, name, moved] {
        showToast(tr("已导入 %1").arg(name));
        tellMovedOntoSteps(host, name, moved);
    });
}

void PresetActions::_sendStoreToAmplifier(std::function<void()> complete)
{
    auto *dialog = new ImportDialog(ModalDialog::hostOf(_home));
    _import = dialog;
    _importStopped = false;
    QPointer<PresetActions> self(this);
    dialog->onEndedEarly([self](const QString &what) {
        if (self && !self->_importStopped)
            self->_importEndedEarly(what);
    });
    dialog->open([self, complete = std::move(complete)](ModalDialog::Result result) {
        engine::log("ImportDialog " + (result ? std::to_string(*result) : std::string("null")));
        if (!self)
            return;
        const bool arrived = result == 1;
        if (arrived) {
            self->_kept.keptByAmplifier(DataCenter::instance());
            complete();
        }
        for (auto &then : std::exchange(self->_afterImport, {}))
            then(arrived);
    });
}

void PresetActions::_importEndedEarly(const QString &what)
{
    QWidget *host = ModalDialog::hostOf(_home);
    if (!DataCenter::instance().connected) {
        // What was sent stays in the program as offline work, to be sent on the next connection.
        (new MessageDialog(host, tr("%1\n连接已断开，程序中的参数作为离线修改保留。").arg(what),
                           {tr("确定")}, QSize(480, 150)))
            ->open();
        return;
    }
    // The screens would show values the amplifier does not hold: read what it holds.
    QPointer<PresetActions> self(this);
    _readAmplifierAgain([self, host, what] {
        if (!self)
            return;
        if (!self->_offlineWork)
            self->_kept.keptByAmplifier(DataCenter::instance());
        auto *told = new MessageDialog(
            host, tr("%1\n已重新读取放大器的参数，各页面显示的是放大器现有的参数。").arg(what),
            {tr("确定")}, QSize(480, 150));
        told->setObjectName("importEndedEarlyDialog");
        told->open([self](ModalDialog::Result) {
            // Offline work that did not arrive is asked about again.
            if (self && self->_offlineWork && DataCenter::instance().connected)
                self->_askAboutOfflineWork();
        });
    });
}

bool PresetActions::importRunning() const
{
    return _import && !_import->isClosing();
}

void PresetActions::afterImport(std::function<void(bool complete)> then)
{
    if (!importRunning()) {
        then(false);
        return;
    }
    _afterImport.push_back(std::move(then));
}

void PresetActions::stopImport()
{
    if (!importRunning())
        return;
    _importStopped = true;
    _import->done(std::nullopt);
}

void PresetActions::exportPreset()
{
    // The file keeps what the user hears: the working mode in its mode's slot, also when it
    // was not yet written to the amplifier's mode.
    const auto &store = DataCenter::instance();
    const auto name = _writePresetFile(withWorkingModeStored(store));
    if (!name)
        return;
    _kept.keptInFile(store);
    showToast(store.hasUnsavedChanges() ? tr("已导出 %1（含尚未写入DSP的修改）").arg(*name)
                                        : tr("已导出 %1").arg(*name));
}

} // namespace quorin::home
