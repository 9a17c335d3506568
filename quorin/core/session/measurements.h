#pragma once

#include "quorin/core/files/measurement.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/notifier.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quorin {

// One output's measured responses: one per microphone position, each with the name of the
// file it was read from. Every change notifies once, and so does the whole session's model
// (Measurements) that holds it.
class OutputMeasurements : public ChangeNotifier {
public:
    const std::vector<tuning::Measurement> &positions() const { return _positions; }
    const std::vector<std::string> &fileNames() const { return _fileNames; }
    bool empty() const { return _positions.empty(); }
    std::size_t size() const { return _positions.size(); }

    void addPosition(tuning::Measurement measurement, std::string fileName);
    // Takes position `index` away; an index beyond the last changes nothing.
    void removePosition(std::size_t index);
    // Every position at once, `fileNames` beside `positions` (as many of them).
    void replace(std::vector<tuning::Measurement> positions, std::vector<std::string> fileNames);
    // No position any more; nothing is notified when there was none.
    void clear();

private:
    std::vector<tuning::Measurement> _positions;
    std::vector<std::string> _fileNames;
};

// What was measured of every output this session, and the smoothing their averages are drawn
// and fitted with. It notifies once for each change of any output's positions or of the
// smoothing.
class Measurements : public Notifier<Measurements> {
public:
    Measurements();

    // Output `channel`'s positions; an output index only (see isChannel).
    OutputMeasurements &output(int channel)
    {
        return _outputs.at(static_cast<std::size_t>(channel));
    }
    const OutputMeasurements &output(int channel) const
    {
        return _outputs.at(static_cast<std::size_t>(channel));
    }
    // Output `channel`'s positions; none for what is not an output.
    const std::vector<tuning::Measurement> &positionsOf(int channel) const;
    bool has(int channel) const { return !positionsOf(channel).empty(); }

    tuning::Smoothing smoothing() const { return _smoothing; }
    void setSmoothing(tuning::Smoothing smoothing);

    // No output measured and the smoothing of a first run, all notified.
    void reset();

private:
    std::array<OutputMeasurements, channelCount> _outputs;
    tuning::Smoothing _smoothing = tuning::Smoothing::sixthOctave;
};

} // namespace quorin
