/*
 * Keeps each output's positions and file names as two vectors of equal length, altered together
 * before listeners are told. Every output passes its notifications on to the Measurements that
 * holds it, so one listener there hears of them all.
 */
#include "quorin/core/session/measurements.h"

#include <utility>

namespace quorin {

void OutputMeasurements::addPosition(tuning::Measurement measurement, std::string fileName)
{
    _positions.push_back(std::move(measurement));
    _fileNames.push_back(std::move(fileName));
    notifyListeners();
}

void OutputMeasurements::removePosition(std::size_t index)
{
    if (index >= _positions.size())
        return;
    _positions.erase(_positions.begin() + static_cast<std::ptrdiff_t>(index));
    _fileNames.erase(_fileNames.begin() + static_cast<std::ptrdiff_t>(index));
    notifyListeners();
}

void OutputMeasurements::replace(std::vector<tuning::Measurement> positions,
                                 std::vector<std::string> fileNames)
{
    // Pads missing names with empty ones or cuts surplus ones, so an index valid for positions is
    // valid for names. It must come before the move, which takes the positions away.
    fileNames.resize(positions.size());
    _positions = std::move(positions);
    _fileNames = std::move(fileNames);
    notifyListeners();
}

void OutputMeasurements::clear()
{
    if (_positions.empty())
        return;
    _positions.clear();
    _fileNames.clear();
    notifyListeners();
}

Measurements::Measurements()
{
    // The outputs go with this model: their listeners need no removing.
    for (auto &output : _outputs)
        output.addListener([this] { notifyListeners(); });
}

const std::vector<tuning::Measurement> &Measurements::positionsOf(int channel) const
{
    // Static because a reference to it is returned.
    static const std::vector<tuning::Measurement> none;
    return isChannel(channel) ? output(channel).positions() : none;
}

void Measurements::setSmoothing(tuning::Smoothing smoothing)
{
    // The old value comes back from the exchange, so setting the same smoothing again is silent.
    if (std::exchange(_smoothing, smoothing) != smoothing)
        notifyListeners();
}

void Measurements::reset()
{
    // Each output notifies for itself: two measured outputs and a changed smoothing make three
    // notifications.
    for (auto &output : _outputs)
        output.clear();
    setSmoothing(tuning::Smoothing::sixthOctave);
}

} // namespace quorin
