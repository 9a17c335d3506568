/*
 * Keeps undo and redo steps for the tuning parameters in the data store. Notifications from the
 * parameter models lead to _settle, which takes a snapshot of the store and, when it differs from
 * the last one, files the two as a step. begin and end hold this back, so that many changes become
 * one step. Undo and redo move a step between two lists, write its values back into the store,
 * send frames for those that differ and notify the views. A step's name comes from the label given
 * to begin or from comparing its two snapshots.
 */
#include "quorin/core/editing/history.h"

#include "engine/log.h"
#include "quorin/core/models/bass.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/device.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/frequency_mix.h"
#include "quorin/core/models/mix.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/models/noise.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/models/source.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/protocol/message/bass_message.h"
#include "quorin/core/protocol/message/cross_over_message.h"
#include "quorin/core/protocol/message/delay_message.h"
#include "quorin/core/protocol/message/equalizer_frequency_message.h"
#include "quorin/core/protocol/message/equalizer_gain_message.h"
#include "quorin/core/protocol/message/equalizer_q_value_message.h"
#include "quorin/core/protocol/message/frequency_mix_message.h"
#include "quorin/core/protocol/message/master_volume_message.h"
#include "quorin/core/protocol/message/mix_message.h"
#include "quorin/core/protocol/message/mute_message.h"
#include "quorin/core/protocol/message/noise_message.h"
#include "quorin/core/protocol/message/phase_message.h"
#include "quorin/core/protocol/message/source_message.h"
#include "quorin/core/protocol/message/volume_message.h"
#include "quorin/core/store/translation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>

namespace quorin {
namespace {

// The three mix kinds of a state, as spans over their tables.
struct MixView {
    // Both spans point into the state they came from, which must outlive the view.
    std::span<const ChannelValues> values;
    std::span<const InputModel> inputs;
};

MixView mixOf(const TuningState &state, int kind)
{
    switch (kind) {
    case MIX_HIGH:
        return {state.highMixValues, state.highMixInputs};
    case MIX_LOW:
        return {state.lowMixValues, state.lowMixInputs};
    default:
        return {state.digitMixValues, state.digitMixInputs};
    }
}

// A word of the step names in the language the program speaks.
std::string word(const char *source)
{
    return translated("History", source);
}

// `pattern` with %1, %2, … replaced by `arguments`.
std::string withArguments(std::string pattern, const std::vector<std::string> &arguments)
{
    // Counts down so that a long marker is filled before a shorter one that begins it: %10 must go
    // before %1 is looked for, or it would become the first argument followed by a 0.
    for (std::size_t index = arguments.size(); index-- > 0;) {
        const std::string marker = "%" + std::to_string(index + 1);
        // The search goes on behind the inserted text, so an argument that contains its own marker
        // cannot loop for ever.
        for (auto at = pattern.find(marker); at != std::string::npos;
             at = pattern.find(marker, at + arguments[index].size())) {
            pattern.replace(at, marker.size(), arguments[index]);
        }
    }
    return pattern;
}

std::string name(int channel)
{
    return std::string(outputNames[static_cast<std::size_t>(channel)]);
}

const char *mixKindName(int kind)
{
    return kind == MIX_HIGH  ? NORVANE_TRANSLATE_NOOP("History", "高电平路由")
           : kind == MIX_LOW ? NORVANE_TRANSLATE_NOOP("History", "低电平路由")
                             : NORVANE_TRANSLATE_NOOP("History", "数字路由");
}

// The words for one kind of change and the outputs it touched, gathered in the order the
// pages show them.
class ChangeWords {
public:
    // Merges by text: the same change on outputs 0 and 2 becomes one item with both channels. The
    // default of -1 stands for a change that belongs to no output.
    void add(const std::string &what, int channel = -1)
    {
        auto found = std::find_if(_items.begin(), _items.end(),
                                  [&](const Item &item) { return item.what == what; });
        if (found == _items.end()) {
            _items.push_back({what, {}});
            found = std::prev(_items.end());
        }
        if (channel >= 0 && std::find(found->channels.begin(), found->channels.end(), channel) ==
                                found->channels.end()) {
            found->channels.push_back(channel);
        }
    }

    // The first kind of change, or the first that touched `editedOutput`, with that output
    // named first.
    std::string text(int editedOutput) const
    {
        if (_items.empty())
            return {};
        const auto touched = [editedOutput](const Item &item) {
            return std::find(item.channels.begin(), item.channels.end(), editedOutput) !=
                   item.channels.end();
        };
        // An editedOutput of -1 matches no item, as add keeps only channels from 0 up, and the
        // first item is then used.
        const auto found = std::find_if(_items.begin(), _items.end(), touched);
        const Item &first = found != _items.end() ? *found : _items.front();
        std::vector<int> channels = first.channels;
        // Keeps the other outputs in their order: channels 0, 1, 2 with output 2 edited become 2,
        // 0, 1.
        std::stable_partition(channels.begin(), channels.end(),
                              [editedOutput](int channel) { return channel == editedOutput; });
        std::string words;
        for (const int channel : channels)
            words += (words.empty() ? "" : "/") + name(channel);
        words += (words.empty() ? "" : " ") + first.what;
        // Only one item is spelled out; the added 等 says that there are more.
        return _items.size() > 1
                   ? withArguments(word(NORVANE_TRANSLATE_NOOP("History", "%1 等")), {words})
                   : words;
    }

private:
    struct Item {
        std::string what;
        std::vector<int> channels;
    };
    std::vector<Item> _items;
};

// "频段8 增益" for one band and one attribute, "频段8" for one band, "均衡" for several.
std::string equalizerWords(const BandList &before, const BandList &after)
{
    const auto changes = bandChanges(before, after);
    if (changes.count != 1)
        return word(NORVANE_TRANSLATE_NOOP("History", "均衡"));
    const std::string bandWords = withArguments(word(NORVANE_TRANSLATE_NOOP("History", "频段%1")),
                                                {std::to_string(changes.band + 1)});
    // Two attributes changed at once, say gain and Q, do not add up to 1, and the band is named
    // alone.
    if (changes.gain + changes.frequency + changes.q != 1)
        return bandWords;
    return bandWords + " " +
           (changes.gain        ? word(NORVANE_TRANSLATE_NOOP("History", "增益"))
            : changes.frequency ? word(NORVANE_TRANSLATE_NOOP("History", "频率"))
                                : std::string("Q"));
}

// The bass page's words for what changed in its settings (on/off, centre frequency, boost,
// elasticity).
void addBassWords(ChangeWords &words, const std::array<std::int64_t, 4> &before,
                  const std::array<std::int64_t, 4> &after)
{
    static constexpr std::array<const char *, 4> names{
        NORVANE_TRANSLATE_NOOP("History", "低音管理 开关"),
        NORVANE_TRANSLATE_NOOP("History", "低音管理 中心频点"),
        NORVANE_TRANSLATE_NOOP("History", "低音增强幅度"),
        NORVANE_TRANSLATE_NOOP("History", "低音弹性幅度")};
    // The names pair with the settings by position, so both arrays must keep the same order.
    for (std::size_t entry = 0; entry < names.size(); ++entry) {
        if (before[entry] != after[entry])
            words.add(word(names[entry]));
    }
}

// Writes `target` over `field` and sends its frame when `now` differs from it; true when
// it did.
template<typename Value, typename Send>
bool restoreValue(Value &field, const Value &now, const Value &target, Send send)
{
    // Compares `now` rather than `field`, because the two can differ: while an output is soloed,
    // `now` holds the user's mutes and the store may hold others.
    if (now == target)
        return false;
    field = target;
    send();
    return true;
}

// The working parameters as the user set them: while an output is soloed, its mutes are those
// the outputs get back when solo ends, so that soloing makes no step.
TuningState userState()
{
    TuningState state = TuningState::of(DataCenter::instance());
    state.mutes = Solo::userMutes();
    return state;
}

} // namespace

TuningState TuningState::of(const DataCenter &store)
{
    // A parameter left out here would change without making a step. A new one also needs its words
    // in describeChange and its place in the restore functions, or undo would not bring it back.
    TuningState state;
    state.mode = store.activeMode;
    state.source = store.source;
    state.masterVolume = store.masterVolume;
    state.mutes = store.mutes;
    state.highMixValues = store.highMixValues;
    state.highMixInputs = store.highMixInputs;
    state.lowMixValues = store.lowMixValues;
    state.lowMixInputs = store.lowMixInputs;
    state.digitMixValues = store.digitMixValues;
    state.digitMixInputs = store.digitMixInputs;
    state.noises = store.noises;
    state.noiseSlave = store.noiseSlave;
    state.frequencyMixs = store.frequencyMixs;
    return state;
}

std::string describeChange(const TuningState &before, const TuningState &after, int editedOutput)
{
    // The order of the checks matters: when no item touches the edited output, the one added first
    // names the step.
    ChangeWords words;
    const auto &was = before.mode;
    const auto &is = after.mode;
    if (before.masterVolume != after.masterVolume)
        words.add(word(NORVANE_TRANSLATE_NOOP("History", "总音量")));
    if (before.source != after.source)
        words.add(word(NORVANE_TRANSLATE_NOOP("History", "输入源")));
    for (int kind = MIX_HIGH; kind <= MIX_DIGITAL; ++kind) {
        const auto from = mixOf(before, kind);
        const auto to = mixOf(after, kind);
        for (int input = 0; input < inputCount(kind); ++input) {
            if (from.inputs[static_cast<std::size_t>(input)] !=
                to.inputs[static_cast<std::size_t>(input)])
                words.add(word(mixKindName(kind)) + " " + name(input) + " " +
                          word(NORVANE_TRANSLATE_NOOP("History", "相位")));
            for (int output = 0; output < channelCount; ++output) {
                if (from.values[static_cast<std::size_t>(input)]
                               [static_cast<std::size_t>(output)] !=
                    to.values[static_cast<std::size_t>(input)][static_cast<std::size_t>(output)]) {
                    // The route is part of the words and no channel is given, so each changed cell
                    // makes an item of its own and editedOutput cannot pick it out.
                    words.add(word(mixKindName(kind)) + " " + name(input) + "→" + name(output));
                }
            }
        }
    }
    if (before.noises != after.noises)
        words.add(word(NORVANE_TRANSLATE_NOOP("History", "噪声门")));
    if (before.noiseSlave != after.noiseSlave)
        words.add(word(NORVANE_TRANSLATE_NOOP("History", "从模式")));
    if (before.frequencyMixs != after.frequencyMixs)
        words.add(word(NORVANE_TRANSLATE_NOOP("History", "混频")));
    addBassWords(words, was.bass, is.bass);
    // A loop of its own, so that the equalizer words of all outputs come ahead of those for
    // volume, mute and filters. Outputs with the same words share an item; different single bands
    // on two outputs make two.
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        if (was.equalizers[c] != is.equalizers[c])
            words.add(equalizerWords(was.equalizers[c], is.equalizers[c]), channel);
    }
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        if (was.volumes[c] != is.volumes[c])
            words.add(word(NORVANE_TRANSLATE_NOOP("History", "音量")), channel);
        if (before.mutes[c] != after.mutes[c])
            words.add(word(NORVANE_TRANSLATE_NOOP("History", "静音")), channel);
        if (was.crossOvers[c].highFrequency != is.crossOvers[c].highFrequency ||
            was.crossOvers[c].highSlope != is.crossOvers[c].highSlope) {
            words.add(word(NORVANE_TRANSLATE_NOOP("History", "高通滤波器")), channel);
        }
        if (was.crossOvers[c].lowFrequency != is.crossOvers[c].lowFrequency ||
            was.crossOvers[c].lowSlope != is.crossOvers[c].lowSlope) {
            words.add(word(NORVANE_TRANSLATE_NOOP("History", "低通滤波器")), channel);
        }
    }
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        if (was.delays[c] != is.delays[c])
            words.add(word(NORVANE_TRANSLATE_NOOP("History", "延时")), channel);
        if (was.phases[c] != is.phases[c])
            words.add(word(NORVANE_TRANSLATE_NOOP("History", "相位")), channel);
    }
    return words.text(editedOutput);
}

History::History()
{
    const auto settle = [this] { _settle(); };
    for (ChangeNotifier *notifier : std::initializer_list<ChangeNotifier *>{
             &Volume::instance(), &Delay::instance(), &Phase::instance(), &Mute::instance(),
             &Equalizer::instance(), &CrossOver::instance(), &Bass::instance(), &Mix::instance(),
             &Noise::instance(), &Source::instance(), &FrequencyMix::instance()}) {
        _listening.emplace_back(notifier, notifier->addListener(settle));
    }
    // Solo hears of a replaced store first: the state kept here takes the mutes it leaves.
    Solo::instance();
    _listening.emplace_back(&Device::workReplaced(), Device::workReplaced().addListener(clear));
    // _settle dereferences this pointer, so it must be set before the first notification comes.
    _current = std::make_shared<const TuningState>(userState());
}

// Each listener is taken back by the id it was registered with. The settle listeners hold `this`,
// so one left behind would call into a destroyed history.
History::~History()
{
    // The notifiers were made before the history, so they are still there.
    for (const auto &[notifier, id] : _listening)
        notifier->removeListener(id);
}

// Steps nest: the outermost begin starts a fresh label, and only the matching outermost end files
// the step.
void History::begin(StepLabel label)
{
    auto &history = instance();
    // What changed before the step began is a step of its own.
    history._settle();
    if (history._depth++ == 0)
        history._label = {};
    // The first begin with a name decides, and its arguments go with it, since they fill that
    // pattern. An outer step that sets only output 3 and an inner one that sets only a name give a
    // label with both.
    if (history._label.name.empty()) {
        history._label.name = std::move(label.name);
        history._label.arguments = std::move(label.arguments);
    }
    if (history._label.editedOutput < 0)
        history._label.editedOutput = label.editedOutput;
}

void History::end()
{
    auto &history = instance();
    if (history._depth == 0) {
        engine::log("History: a step ended that never began");
        return;
    }
    // _settle returns at once while the count is above 0, so it is called only after the last
    // decrement. The label is emptied afterwards, as _settle copies it into the step. A step whose
    // changes cancel out leaves no entry.
    if (--history._depth == 0) {
        history._settle();
        history._label = {};
    }
}

bool History::canUndo()
{
    return !instance()._undo.empty();
}

bool History::canRedo()
{
    return !instance()._redo.empty();
}

std::string History::undoName()
{
    return canUndo() ? instance()._undo.back().name() : std::string();
}

std::string History::redoName()
{
    return canRedo() ? instance()._redo.back().name() : std::string();
}

// Built at each call, so it follows the language in use then. A label's name is translated first
// and filled afterwards, which leaves the arguments as they were given.
std::string History::Entry::name() const
{
    if (label.name.empty())
        return describeChange(*before, *after, label.editedOutput);
    return withArguments(word(label.name.c_str()), label.arguments);
}

void History::undo()
{
    auto &history = instance();
    history._move(history._undo, history._redo, true);
}

void History::redo()
{
    auto &history = instance();
    history._move(history._redo, history._undo, false);
}

void History::clear()
{
    auto &history = instance();
    const bool hadSteps = !history._undo.empty() || !history._redo.empty();
    history._undo.clear();
    history._redo.clear();
    // Drops a step that is still open; its end then finds the count at 0 and only logs.
    history._depth = 0;
    history._label = {};
    history._current = std::make_shared<const TuningState>(userState());
    if (hadSteps)
        notify();
}

std::size_t History::memoryBytes() const
{
    // Neighbouring steps share a snapshot, the after of one being the before of the next, so each
    // pointer is counted once: three steps made in a row hold four snapshots, not six.
    std::vector<const TuningState *> states{_current.get()};
    std::size_t bytes = sizeof(History);
    const auto count = [&](const Entry &entry) {
        for (const auto *state : {entry.before.get(), entry.after.get()}) {
            if (std::find(states.begin(), states.end(), state) == states.end())
                states.push_back(state);
        }
        bytes += sizeof(Entry) + entry.label.name.capacity();
        for (const auto &argument : entry.label.arguments)
            bytes += sizeof(argument) + argument.capacity();
    };
    std::for_each(_undo.begin(), _undo.end(), count);
    std::for_each(_redo.begin(), _redo.end(), count);
    return bytes + states.size() * sizeof(TuningState);
}

void History::_move(std::deque<Entry> &from, std::deque<Entry> &to, bool back)
{
    // Within an open step the changes so far are not filed yet, so there is no complete step to go
    // back from, and the call is ignored.
    if (_depth > 0)
        return;
    // A change not yet filed becomes a step first. For undo, that step is then the one taken back;
    // for redo, it empties _redo and the check below ends the call.
    _settle();
    if (from.empty())
        return;
    Entry entry = std::move(from.back());
    from.pop_back();
    // A reference into `entry`, so it must be used up before `entry` is moved into the other list.
    const auto &target = back ? entry.before : entry.after;
    _restore(*target);
    // With the restored snapshot as the current one, the next _settle finds nothing new and files
    // no step for the undo itself.
    _current = target;
    engine::log(std::string(back ? "History: undid " : "History: redid ") + entry.name());
    to.push_back(std::move(entry));
    // Comes last, so that listeners asking canUndo or undoName see both lists up to date.
    notify();
}

void History::_settle()
{
    // Nothing is filed within an open step, whose end does it, nor during a restore.
    if (_depth > 0 || _restoring)
        return;
    // Every parameter notification lands here: compare first, keep a copy only for a change.
    TuningState now = userState();
    if (now == *_current)
        return;
    auto kept = std::make_shared<const TuningState>(std::move(now));
    // The old snapshot is shared, not copied: it is the before of this step and also the after of
    // the step below it, if there is one.
    _undo.push_back({_current, kept, _label});
    _current = std::move(kept);
    // The steps in _redo start from a state that this change has left, so they no longer apply.
    _redo.clear();
    while (_undo.size() > capacity)
        _undo.pop_front();
    notify();
}

namespace {

// Which kinds of parameter a restore changed, so that each kind's views hear of it once.
struct RestoredKinds {
    bool volumes = false;
    bool delays = false;
    bool phases = false;
    bool mutes = false;
    bool crossOvers = false;
    bool bass = false;
    bool mixes = false;
    bool noises = false;
    bool source = false;
    bool frequencyMix = false;
};

// Each value is written first and its frame sent after, since a frame carries the store's
// values at the moment it is sent.
void restoreOutputs(DataCenter &store, const TuningState &now, const TuningState &target,
                    RestoredKinds &changed)
{
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        // |= keeps what earlier channels set and still runs restoreValue each time; || would skip
        // it once the flag is true and leave later channels unrestored.
        changed.volumes |=
            restoreValue(store.activeMode.volumes[c], now.mode.volumes[c], target.mode.volumes[c],
                         [&] { VolumeMessage(channel).send(); });
        changed.mutes |= restoreValue(store.mutes[c], now.mutes[c], target.mutes[c], [&] {
            MuteMessage(channel).send();
            // userState reads the mutes from Solo, so the restored one has to reach it as well as
            // the store.
            Solo::keepUserMute(channel);
        });
        changed.delays |=
            restoreValue(store.activeMode.delays[c], now.mode.delays[c], target.mode.delays[c],
                         [&] { DelayMessage(channel).send(); });
        changed.phases |=
            restoreValue(store.activeMode.phases[c], now.mode.phases[c], target.mode.phases[c],
                         [&] { PhaseMessage(channel).send(); });
        changed.crossOvers |=
            restoreValue(store.activeMode.crossOvers[c], now.mode.crossOvers[c],
                         target.mode.crossOvers[c], [&] { CrossOverMessage(channel).send(); });
        // Goes through the model instead of restoreValue and has no flag in RestoredKinds, so
        // notifyRestored leaves the equalizer out.
        if (now.mode.equalizers[c] != target.mode.equalizers[c])
            Equalizer::setBands(channel, target.mode.equalizers[c]);
    }
}

bool restoreMixes(DataCenter &store, const TuningState &now, const TuningState &target)
{
    bool sent = false;
    for (int kind = MIX_HIGH; kind <= MIX_DIGITAL; ++kind) {
        const auto from = mixOf(now, kind);
        const auto to = mixOf(target, kind);
        auto values = store.mixValues(kind);
        auto inputs = store.mixInputs(kind);
        for (int input = 0; input < inputCount(kind); ++input) {
            const auto i = static_cast<std::size_t>(input);
            // A phase travels in the input's first cell, as a phase change by hand sends it.
            const bool phaseChanged = from.inputs[i] != to.inputs[i];
            // Phase and whole row are written before the first message for this input, so that
            // none is sent between old and new cells.
            inputs[i] = to.inputs[i];
            values[i] = to.values[i];
            for (int output = 0; output < channelCount; ++output) {
                const auto o = static_cast<std::size_t>(output);
                // One message for each changed cell. A phase change alone sends cell 0; together
                // with a change of cell 0 it is still one message.
                if (from.values[i][o] != to.values[i][o] || (output == 0 && phaseChanged)) {
                    MixMessage(kind, input, output).send();
                    sent = true;
                }
            }
        }
    }
    return sent;
}

void restoreGlobals(DataCenter &store, const TuningState &now, const TuningState &target,
                    RestoredKinds &changed)
{
    changed.bass = restoreValue(store.activeMode.bass, now.mode.bass, target.mode.bass,
                                [] { BassMessage().send(); });
    // |= because restoreOutputs may already have set this flag for an output's volume; a plain
    // assignment would lose it.
    changed.volumes |= restoreValue(store.masterVolume, now.masterVolume, target.masterVolume,
                                    [] { MasterVolumeMessage().send(); });
    changed.source =
        restoreValue(store.source, now.source, target.source, [] { SourceMessage().send(); });
    changed.mixes = restoreMixes(store, now, target);
    if (now.noises != target.noises || now.noiseSlave != target.noiseSlave) {
        store.noises = target.noises;
        store.noiseSlave = target.noiseSlave;
        NoiseMessage().send();
        changed.noises = true;
    }
    changed.frequencyMix = restoreValue(store.frequencyMixs, now.frequencyMixs,
                                        target.frequencyMixs, [] { FrequencyMix::send(); });
}

void notifyRestored(const RestoredKinds &changed)
{
    const std::pair<bool, void (*)()> kinds[] = {
        {changed.source, Source::notify}, {changed.volumes, Volume::notify},
        {changed.delays, Delay::notify},  {changed.mutes, Mute::notify},
        {changed.bass, Bass::notify},     {changed.phases, Phase::notify},
        {changed.mixes, Mix::notify},     {changed.crossOvers, CrossOver::notify},
        {changed.noises, Noise::notify},  {changed.frequencyMix, FrequencyMix::notify},
    };
    // Runs after all values are in the store, so a view that reads several kinds finds them all
    // restored.
    for (const auto &[wasChanged, notify] : kinds)
        if (wasChanged)
            notify();
}

} // namespace

void History::_restore(const TuningState &target)
{
    auto &store = DataCenter::instance();
    // Taken before the first write: the restore functions compare with it to send only what
    // differs, while the store changes under them.
    const TuningState now = userState();
    // _current still points at the old snapshot until _restore returns, so a notification settled
    // in between would be filed as a new step and empty _redo.
    _restoring = true;
    RestoredKinds changed;
    restoreOutputs(store, now, target, changed);
    restoreGlobals(store, now, target, changed);
    notifyRestored(changed);
    _restoring = false;
}

} // namespace quorin
