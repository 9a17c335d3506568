#pragma once

#include <cstddef>
#include <functional>

class QImage;
class QPainter;

namespace quorin {

// Runs work(0) .. work(count - 1) on a few threads kept for the graph (the caller's among
// them) and returns when all are done. The work items must not share what they write.
void runInParallel(std::size_t count, const std::function<void(std::size_t)> &work);

// Paints a picture of our own in horizontal stripes at once: `paint` is called once per
// stripe, on a painter in the picture's logical coordinates clipped to the stripe's rows,
// first..first + rows - 1. Stripes never overlap; the rasterizer starts a line where the clip
// cuts it, so its antialiasing may differ by a few levels from one painter over the whole.
void paintInStripes(QImage &picture,
                    const std::function<void(QPainter &painter, int first, int rows)> &paint);

} // namespace quorin
