/*
 * Draws the overlay's legend as one row, from the right edge towards the left, and remembers where
 * each output's entry landed. paint rebuilds _areas while it lays out the entries, and entryArea
 * searches that list, so its answer belongs to the last paint. Without an overlay the list is left
 * empty.
 */
#include "quorin/ui/equalizer/graph/legend_layer.h"

#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/style.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quorin {

namespace {

const QColor targetColor(255, 255, 255, 220); // nearly white

} // namespace

void LegendLayer::paint(QPainter &painter, const GraphContext &context)
{
    _areas.clear();
    if (!_overlay)
        return;
    QFont font = painter.font();
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    constexpr double swatch = 12;
    constexpr double centreY = 12;
    double right = context.size.width() - plot::rightMargin;
    // Draws one entry that ends at right, then moves right to 12 pixels before its start. With
    // right at 780 and a 30-pixel text, left is 780 - 12 - 4 - 30 = 734 and the next entry ends at
    // 722.
    const auto entry = [&](const QString &text, const QColor &color, double width, int channel,
                           Qt::PenStyle line = Qt::SolidLine) {
        const double textWidth = std::ceil(metrics.horizontalAdvance(text));
        const double left = right - swatch - 4 - textWidth;
        painter.setPen(QPen(color, width, line, Qt::FlatCap));
        painter.drawLine(QPointF(left, centreY), QPointF(left + swatch, centreY));
        _texts.draw(painter, text, {left + swatch + 4 + textWidth / 2, centreY});
        // The sums pass -1 and get no area. An area reaches 3 pixels past its entry on both sides,
        // which still leaves 6 between neighbours.
        if (channel >= 0)
            _areas.emplace_back(channel, QRectF(left - 3, 2, right - left + 6, 20));
        right = left - 12;
    };
    // The words keep the translations they had as the curve view's own.
    if (!_overlay->proposedSum.empty())
        entry(QCoreApplication::translate("quorin::EqualizerCurve", "对齐后"), style::accent, 2, -1,
              Qt::DashLine);
    if (!_overlay->magnitudes.empty())
        entry(QCoreApplication::translate("quorin::EqualizerCurve", "幅度和"), targetColor, 1.5, -1,
              Qt::DotLine);
    if (!_overlay->sum.empty())
        entry(QCoreApplication::translate("quorin::EqualizerCurve", "合成"), Qt::white, 2, -1);
    // Walked backwards because the row grows leftwards: the first output ends up leftmost.
    for (auto line = _overlay->lines.rbegin(); line != _overlay->lines.rend(); ++line)
        entry(channelNames[static_cast<std::size_t>(line->channel)], line->color,
              line->strong ? 3 : 2, line->channel);
    // The page's switches take the top left of the graph; in a narrow window with many
    // entries the note gives way (the panel says it too).
    constexpr double switchesEnd = 220;
    // After the last entry right already includes the 12-pixel gap. At 400 a 150-pixel note starts
    // at 250 and is drawn; a 200-pixel one would start at 200 and is dropped.
    const double noteWidth = std::ceil(metrics.horizontalAdvance(_overlay->note));
    if (!_overlay->note.isEmpty() && right - noteWidth >= switchesEnd)
        _texts.draw(painter, _overlay->note, {right - noteWidth / 2, centreY});
}

std::optional<QRectF> LegendLayer::entryArea(int channel) const
{
    for (const auto &[output, area] : _areas) {
        if (output == channel)
            return area;
    }
    return std::nullopt;
}

} // namespace quorin
