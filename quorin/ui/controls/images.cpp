#include "quorin/ui/controls/images.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <qdrawutil.h>

namespace quorin::images {

namespace {

// The corners of the button pictures lie within this many pixels of each edge.
constexpr int cornerMargin = 8;

} // namespace

QPixmap pixmap(const QString &path)
{
    QPixmap picture;
    if (!QPixmapCache::find(path, &picture)) {
        picture.load(path);
        QPixmapCache::insert(path, picture);
    }
    return picture;
}

void paintStretched(QPainter &painter, const QRectF &target, const QString &path)
{
    const QPixmap picture = pixmap(path);
    if (picture.isNull())
        return;
    const QRect rect = target.toAlignedRect();
    // Corners larger than half the target would overlap; shrink them with it.
    const int margin = std::min({cornerMargin, rect.width() / 2, rect.height() / 2});
    const QMargins margins(margin, margin, margin, margin);
    const QMargins source(cornerMargin, cornerMargin, cornerMargin, cornerMargin);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, rect, margins, picture, picture.rect(), source);
    painter.restore();
}

} // namespace quorin::images
