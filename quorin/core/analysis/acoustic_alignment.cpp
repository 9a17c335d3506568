#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/analysis/time_alignment.h"
#include "quorin/core/dsp/filters.h"
#include "quorin/core/store/value_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The alignment of a group: every shift of the delay and both polarities of each output
// against the sum of the others, scored by the mean sum loss over the range.
namespace quorin::acoustic {
namespace {

constexpr double stepSeconds = ranges::delay.step / 1000;
// The longest delay in steps: no two outputs can be set further apart than this.
constexpr std::int64_t maxShift = tuning::maxDelayUnits;
constexpr int rounds = 4;

// The points of the grid in the range where every response is known.
std::vector<std::size_t> alignedPoints(const AlignmentRequest &request)
{
    const auto &frequencies = autoeq::gridFrequencies();
    std::vector<std::size_t> points;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        bool known = frequencies[i] >= request.lowHz && frequencies[i] <= request.highHz;
        for (const auto &response : request.responses)
            known = known && i < response.size() && std::isfinite(std::abs(response[i]));
        if (known)
            points.push_back(i);
    }
    return points;
}

// Each response moved by a shift of its delay (in steps, relative to its own) and a polarity
// flip, as the rows of a table over the points, and their sum.
class AlignmentSearch {
public:
    AlignmentSearch(const AlignmentRequest &request, const std::vector<std::size_t> &points)
        : _count(request.responses.size())
        , _points(points.size())
        , _moved(_count)
        , _step(_count)
        , _magnitudes(_points, 0.0)
        , _inverseSquares(_points)
        , _total(_points)
        , _others(_points)
        , _turned(_points)
        , _rotation(_points)
    {
        const auto &frequencies = autoeq::gridFrequencies();
        for (std::size_t k = 0; k < _count; ++k) {
            for (const std::size_t i : points) {
                _moved[k].push_back(request.responses[k][i]);
                _step[k].push_back(std::polar(1.0, -filters::twoPi * frequencies[i] * stepSeconds));
            }
        }
        for (std::size_t k = 0; k < _count; ++k) {
            for (std::size_t p = 0; p < _points; ++p)
                _magnitudes[p] += std::abs(_moved[k][p]);
        }
        for (std::size_t p = 0; p < _points; ++p)
            _inverseSquares[p] = 1 / (_magnitudes[p] * _magnitudes[p]);
        sumAll();
    }

    // Output by output against the others (the first is the reference), every shift that
    // keeps the group holdable and both polarities, each output's best move taken at once;
    // whether any output moved.
    bool round(std::vector<std::int64_t> &delays, std::vector<bool> &inverted)
    {
        bool changed = false;
        for (std::size_t k = 1; k < _count; ++k) {
            const Move move = bestMove(k, holdableShifts(delays, k));
            if (move.shift == 0 && !move.flip)
                continue;
            changed = true;
            delays[k] += move.shift;
            if (move.flip)
                inverted[k] = !inverted[k];
            for (std::size_t p = 0; p < _points; ++p) {
                _moved[k][p] *= (move.flip ? -1.0 : 1.0) *
                                std::pow(_step[k][p], static_cast<double>(move.shift));
            }
            sumAll();
        }
        return changed;
    }

private:
    struct Move {
        std::int64_t shift = 0;
        bool flip = false;
    };

    struct ShiftRange {
        std::int64_t lowest = 0;
        std::int64_t highest = 0;
    };

    // The shifts of output `k` that the amplifier can hold: only the differences of the
    // delays matter, so the group may move as a whole, but no two of its delays can lie more
    // than 0 .. 20 ms apart.
    static ShiftRange holdableShifts(const std::vector<std::int64_t> &delays, std::size_t k)
    {
        std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
        std::int64_t latest = std::numeric_limits<std::int64_t>::min();
        for (std::size_t j = 0; j < delays.size(); ++j) {
            if (j == k)
                continue;
            earliest = std::min(earliest, delays[j]);
            latest = std::max(latest, delays[j]);
        }
        return {latest - maxShift - delays[k], earliest + maxShift - delays[k]};
    }

    void sumAll()
    {
        std::fill(_total.begin(), _total.end(), Complex());
        for (std::size_t k = 0; k < _count; ++k) {
            for (std::size_t p = 0; p < _points; ++p)
                _total[p] += _moved[k][p];
        }
    }

    // The mean sum loss of the values valueAt(p) over the points.
    template<typename ValueAt>
    double meanLoss(const ValueAt &valueAt) const
    {
        double sum = 0;
        for (std::size_t p = 0; p < _points; ++p)
            sum += 20 * std::log10(_magnitudes[p] / std::abs(valueAt(p)));
        return sum / static_cast<double>(_points);
    }

    // The same mean loss but for rounding, from the product over the points of
    // |value|^2 / magnitude^2, without a square root or a logarithm per point; minus infinity
    // where a point cancels (nearly) fully, which only meanLoss counts as it should. On the
    // grid's 1024 points at most the two differ by less than 1e-12 times (1 + the loss).
    template<typename ValueAt>
    double roughLoss(const ValueAt &valueAt) const
    {
        double mantissa = 1;
        int exponent = 0;
        for (std::size_t p = 0; p < _points; ++p) {
            const Complex value = valueAt(p);
            const double ratio =
                (value.real() * value.real() + value.imag() * value.imag()) * _inverseSquares[p];
            if (!(ratio >= 1e-30))
                return -std::numeric_limits<double>::infinity();
            mantissa *= ratio;
            // Eight ratios of at most about 1 and at least 1e-30 neither overflow nor underflow.
            if (p % 8 == 7) {
                int binary = 0;
                mantissa = std::frexp(mantissa, &binary);
                exponent += binary;
            }
        }
        return -10 * (std::log10(mantissa) + exponent * std::log10(2.0)) /
               static_cast<double>(_points);
    }

    // The shift within `shifts` and the polarity of output `k` that make the sum fullest; of
    // equal sums, the smaller change.
    Move bestMove(std::size_t k, ShiftRange shifts)
    {
        for (std::size_t p = 0; p < _points; ++p)
            _others[p] = _total[p] - _moved[k][p];
        double best = std::numeric_limits<double>::infinity();
        Move bestMove;
        for (std::size_t p = 0; p < _points; ++p)
            _rotation[p] = std::pow(_step[k][p], static_cast<double>(shifts.lowest));
        for (std::int64_t shift = shifts.lowest; shift <= shifts.highest; ++shift) {
            for (std::size_t p = 0; p < _points; ++p)
                _turned[p] = _rotation[p] * _moved[k][p];
            for (const bool flip : {false, true}) {
                // A flipped output's value, -(rotation * moved), is (-rotation) * moved to the
                // bit.
                const auto valueAt = [&](std::size_t p) {
                    return flip ? _others[p] - _turned[p] : _others[p] + _turned[p];
                };
                // Only a loss below best + 1e-9 can be better: one plainly above that by its
                // rough value is not counted exactly.
                const double rough = roughLoss(valueAt);
                if (rough > best + 1e-9 + 1e-6 * (1 + std::abs(rough)))
                    continue;
                const double loss = meanLoss(valueAt);
                const bool better =
                    loss < best - 1e-9 ||
                    (loss < best + 1e-9 && std::abs(shift) < std::abs(bestMove.shift));
                if (better) {
                    best = loss;
                    bestMove = {shift, flip};
                }
            }
            for (std::size_t p = 0; p < _points; ++p)
                _rotation[p] *= _step[k][p];
        }
        return bestMove;
    }

    std::size_t _count;
    std::size_t _points;
    std::vector<std::vector<Complex>> _moved;
    std::vector<std::vector<Complex>> _step; // one delay step, per output and point
    std::vector<double> _magnitudes;         // the sum of the magnitudes, per point
    std::vector<double> _inverseSquares;
    std::vector<Complex> _total;
    // Scratch of bestMove: the sum of the other outputs, the moved output, the turn of a shift.
    std::vector<Complex> _others;
    std::vector<Complex> _turned;
    std::vector<Complex> _rotation;
};

// Only the differences matter: the output that needs the least delay keeps its own, the
// others move with it, within 0 .. 20 ms.
std::vector<std::int64_t> delaysAfter(const std::vector<std::int64_t> &delays,
                                      const std::vector<std::int64_t> &shifts)
{
    const std::size_t count = delays.size();
    std::size_t least = 0;
    for (std::size_t k = 1; k < count; ++k) {
        if (delays[k] + shifts[k] < delays[least] + shifts[least])
            least = k;
    }
    std::int64_t offset = -shifts[least];
    std::int64_t highest = 0;
    for (std::size_t k = 0; k < count; ++k)
        highest = std::max(highest, delays[k] + shifts[k] + offset);
    offset -= std::max<std::int64_t>(0, highest - maxShift);
    std::vector<std::int64_t> result(count);
    for (std::size_t k = 0; k < count; ++k)
        result[k] = std::clamp<std::int64_t>(delays[k] + shifts[k] + offset, 0, maxShift);
    return result;
}

// The mean sum loss over the points of the request's responses with `delays` and `inverted`
// in place of their own: what the listener hears with those settings.
double lossWith(const AlignmentRequest &request, const std::vector<std::size_t> &points,
                const std::vector<std::int64_t> &delays, const std::vector<bool> &inverted)
{
    const auto &frequencies = autoeq::gridFrequencies();
    double sum = 0;
    for (const std::size_t i : points) {
        Complex total;
        double magnitudes = 0;
        for (std::size_t k = 0; k < request.responses.size(); ++k) {
            const auto shift = static_cast<double>(delays[k] - request.delays[k]);
            const double sign = inverted[k] == request.inverted[k] ? 1.0 : -1.0;
            total += sign * request.responses[k][i] *
                     std::polar(1.0, -filters::twoPi * frequencies[i] * shift * stepSeconds);
            magnitudes += std::abs(request.responses[k][i]);
        }
        sum += 20 * std::log10(magnitudes / std::abs(total));
    }
    return sum / static_cast<double>(points.size());
}

} // namespace

Alignment align(const AlignmentRequest &request)
{
    Alignment result{request.delays, request.inverted, 0, 0};
    const auto points = alignedPoints(request);
    const std::size_t count = request.responses.size();
    if (count == 0 || points.empty())
        return result;
    result.lossBefore = lossWith(request, points, request.delays, request.inverted);
    AlignmentSearch search(request, points);
    std::vector<std::int64_t> delays = request.delays;
    for (int round = 0; round < rounds; ++round) {
        if (!search.round(delays, result.inverted))
            break;
    }
    std::vector<std::int64_t> shifts(count);
    for (std::size_t k = 0; k < count; ++k)
        shifts[k] = delays[k] - request.delays[k];
    result.delays = delaysAfter(request.delays, shifts);
    // The loss of the settings as they are written, not of the search's own running sum.
    result.lossAfter = lossWith(request, points, result.delays, result.inverted);
    return result;
}

std::optional<Coverage> coverage(const AlignmentRequest &request)
{
    const auto &frequencies = autoeq::gridFrequencies();
    const auto points = alignedPoints(request);
    if (points.empty())
        return std::nullopt;
    std::size_t inRange = 0;
    for (const double frequency : frequencies)
        inRange += frequency >= request.lowHz && frequency <= request.highHz ? 1 : 0;
    return Coverage{.lowHz = frequencies[points.front()],
                    .highHz = frequencies[points.back()],
                    .whole = points.size() == inRange};
}

} // namespace quorin::acoustic
