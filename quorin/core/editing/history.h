#pragma once

#include "quorin/core/models/change_notifier.h"
#include "quorin/core/store/data_center.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorin {

// The values a user tunes: the working mode and the globals the pages edit. The device
// facts, the connection and the stored modes are not part of it.
struct TuningState {
    ModeModel mode;
    std::int64_t source = 0;
    std::int64_t masterVolume = 0;
    ChannelValues mutes{};
    MixTable<highInputCount> highMixValues{};
    std::array<InputModel, highInputCount> highMixInputs{};
    MixTable<lowInputCount> lowMixValues{};
    std::array<InputModel, lowInputCount> lowMixInputs{};
    MixTable<digitInputCount> digitMixValues{};
    std::array<InputModel, digitInputCount> digitMixInputs{};
    std::array<NoiseModel, gateCount> noises{};
    bool noiseSlave = false;
    std::array<std::int64_t, 3> frequencyMixs{};

    static TuningState of(const DataCenter &store);
    bool operator==(const TuningState &) const = default;
};

// What a step changed, in words for the undo and redo buttons, in the language the program
// speaks now: "FL 频段8 增益",
// "FL/FR 延时", "总音量"; "… 等" when it changed more than one kind of value. `editedOutput`,
// when given, is the output the user edited: it is named first ("FR/FL 频段8 增益" for an
// edit on FR of a linked pair).
std::string describeChange(const TuningState &before, const TuningState &after,
                           int editedOutput = -1);

// What a view says about a step it opens: its name in the view's words, or, for a step named by
// what it changed, the output the user edited. The name is a Chinese source text of the context
// "History" (marked for translation where the view writes it), with %1, %2, … standing for
// `arguments` ("导入EQ %1" with "FL"): it is translated each time the step is named, so the undo
// button follows a change of language.
struct StepLabel {
    std::string name;
    int editedOutput = -1;
    std::vector<std::string> arguments;
};

// The edit history of the working parameters. It hears every parameter notifier: whatever
// changed since the last step becomes a step of its own, so a change made anywhere can be
// taken back. A view marks a change that notifies several times (a drag from press to
// release, a linked pair brought in line after its first output) as one step by holding a
// Step, named where it starts, for as long as the change lasts (on the stack, or as a member
// from press to release); notifications inside are gathered into it. The label of the
// outermost step names it; a step opened inside adds what the outer label left out.
//
// Undo and redo write back only the values that differ, send the amplifier the frames a
// user making that change would cause and notify the notifiers of what changed. Replacing
// the working parameters wholesale (a load, a mode switch, a file, a factory reset, a
// disconnect) clears the history. Soloing an output is a way of listening, not an edit: the
// history sees the mutes as the user set them (Solo::userMutes), so solo makes no step; an undo
// or redo that lets another output sound ends it. It keeps at most `capacity` steps, dropping the
// oldest. It notifies its own listeners whenever what can be undone or redone changes.
class History : public Notifier<History> {
public:
    static constexpr std::size_t capacity = 500;

    History();
    ~History() override;

    class Step {
    public:
        explicit Step(StepLabel label = {}) { begin(std::move(label)); }
        ~Step() { end(); }
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;
    };

    // Whether there is a step to undo or redo. Every change reaches the history through its
    // notifier as it happens, so these only read.
    static bool canUndo();
    static bool canRedo();
    // What undo or redo would take back or do again, in the language the program speaks now;
    // empty when there is nothing.
    static std::string undoName();
    static std::string redoName();
    // Nothing happens while a step is open (a drag in progress) or there is nothing to do.
    static void undo();
    static void redo();
    static void clear();

    std::size_t undoCount() const { return _undo.size(); }
    std::size_t redoCount() const { return _redo.size(); }
    // The bytes the kept states take, each counted once however many steps share it.
    std::size_t memoryBytes() const;

private:
    static void begin(StepLabel label);
    static void end();

    struct Entry {
        std::shared_ptr<const TuningState> before;
        std::shared_ptr<const TuningState> after;
        StepLabel label;

        std::string name() const;
    };

    // Records what changed since the last step, unless a step is open or history is being
    // written back.
    void _settle();
    // Takes the newest entry of `from` to `to`, writing back its state before (back) or
    // after the step.
    void _move(std::deque<Entry> &from, std::deque<Entry> &to, bool back);
    // Writes `target` into the store where it differs from what the store holds.
    void _restore(const TuningState &target);

    std::vector<std::pair<ChangeNotifier *, ChangeNotifier::ListenerId>> _listening;
    std::deque<Entry> _undo;
    std::deque<Entry> _redo;
    std::shared_ptr<const TuningState> _current;
    StepLabel _label; // of the open step
    int _depth = 0;
    bool _restoring = false;
};

} // namespace quorin
