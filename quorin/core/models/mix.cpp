/*
 * Keeps a percentage for each pair of input and output and a phase flag for each input, in arrays
 * chosen by the mix kind. Setters check the indices, write, notify and then send; getters answer 0
 * or false for an index out of range.
 */
#include "quorin/core/models/mix.h"

#include "quorin/core/protocol/message/mix_message.h"

namespace quorin {

void Mix::setPercentage(int mixKind, int input, int output, std::int64_t percent)
{
    if (!checkInput("Mix.setPercentage", mixKind, input) ||
        !checkChannel("Mix.setPercentage", output)) {
        return;
    }
    // The span is a view, not a copy, so this writes straight into the store.
    values(mixKind)[input][output] = percent;
    notify();
    MixMessage(mixKind, input, output).send();
}

void Mix::setPhase(int mixKind, int input, bool inverted)
{
    if (!checkInput("Mix.setPhase", mixKind, input))
        return;
    inputs(mixKind)[input].phase = inverted ? 1 : 0;
    notify();
    // The phase belongs to the input as a whole, so one message goes out, with 0 in the place of
    // the output.
    MixMessage(mixKind, input, 0).send();
}

std::int64_t Mix::percentage(int mixKind, int input, int output) const
{
    if (!isInput(mixKind, input) || !isChannel(output))
        return 0;
    return values(mixKind)[input][output];
}

bool Mix::phase(int mixKind, int input) const
{
    return isInput(mixKind, input) && inputs(mixKind)[input].phase == 1;
}

std::span<ChannelValues> Mix::values(int mixKind)
{
    return DataCenter::instance().mixValues(mixKind);
}

std::span<InputModel> Mix::inputs(int mixKind)
{
    return DataCenter::instance().mixInputs(mixKind);
}

} // namespace quorin
