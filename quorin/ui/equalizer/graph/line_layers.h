#pragma once

#include "quorin/ui/equalizer/graph/curve_data.h"
#include "quorin/ui/equalizer/graph/graph_layer.h"
#include "quorin/ui/equalizer/graph/graph_lines.h"

#include <optional>
#include <vector>

namespace quorin {

// The combined response of the shown output, its equalizer and crossover, in the accent
// colour; below the floor (also -inf) and where NaN it runs along the floor.
class ResponseLayer final : public GraphLayer {
public:
    // Makes the line's segments for the context when the response or the size changed;
    // painting then only reads them and may run on several threads.
    void prepare(const GraphContext &context);
    void paint(QPainter &painter, const GraphContext &context) override;

private:
    Response _drawn; // the response the segments were made for
    QSizeF _size;
    QVector<QLineF> _segments;
};

// A measurement of the shown output in grey and the predicted result (measurement plus the
// response) dashed in the accent colour, both only where there was a measurement.
class MeasurementLayer final : public GraphLayer {
public:
    explicit MeasurementLayer(const std::vector<double> &measurement)
        : _measurement(measurement)
    {}
    // As ResponseLayer::prepare, when the measurement, the response or the size changed.
    void prepare(const GraphContext &context);
    void paint(QPainter &painter, const GraphContext &context) override;

private:
    void _update(const GraphContext &context);

    const std::vector<double> &_measurement;
    std::vector<double> _measured; // the measurement the segments were made for
    Response _response;            // and the response
    QSizeF _size;
    std::vector<double> _predicted;
    QVector<QLineF> _measuredSegments;
    QVector<QLineF> _predictedSegments;
};

// The band between the lowest and highest of several measured positions, filled faintly.
class SpreadLayer final : public GraphLayer {
public:
    SpreadLayer(const std::vector<double> &lowest, const std::vector<double> &highest)
        : _lowest(lowest)
        , _highest(highest)
    {}
    void paint(QPainter &painter, const GraphContext &context) override;

private:
    const std::vector<double> &_lowest;
    const std::vector<double> &_highest;
};

// A proposal's three lines: the target dotted, the result with the bands now in grey and
// with the proposed ones dashed in the accent colour.
class PreviewLayer final : public GraphLayer {
public:
    explicit PreviewLayer(const std::optional<CurvePreview> &preview)
        : _preview(preview)
    {}
    // Makes the three lines' segments for the context, at once.
    void prepare(const GraphContext &context);
    void paint(QPainter &painter, const GraphContext &context) override;

private:
    const std::optional<CurvePreview> &_preview;
    CachedLine _target;
    CachedLine _before;
    CachedLine _after;
};

// The outputs of an overlay, each in its colour: the others thin, or the strong one wide.
class OverlayLayer final : public GraphLayer {
public:
    enum class Lines { others, strong };
    OverlayLayer(const std::optional<CurveOverlay> &overlay, Lines lines)
        : _overlay(overlay)
        , _lines(lines)
    {}
    // Makes the lines' segments for the context, several at once, so that painting them only
    // reads (and may run on several threads); whether any changed.
    bool prepare(const GraphContext &context);
    void paint(QPainter &painter, const GraphContext &context) override;

private:
    Stroke _stroke(const CurveOverlay::Line &line) const;

    const std::optional<CurveOverlay> &_overlay;
    Lines _lines;
    std::vector<CachedLine> _drawn; // one per line of the overlay
};

// An overlay's sums: the sum of magnitudes dotted, the sum white, the proposed sum dashed.
class SumLayer final : public GraphLayer {
public:
    explicit SumLayer(const std::optional<CurveOverlay> &overlay)
        : _overlay(overlay)
    {}
    // Makes the sums' segments for the context, the three at once; whether any changed.
    bool prepare(const GraphContext &context);
    void paint(QPainter &painter, const GraphContext &context) override;

private:
    const std::optional<CurveOverlay> &_overlay;
    CachedLine _magnitudes;
    CachedLine _sum;
    CachedLine _proposed;
};

} // namespace quorin
