#include "quorin/ui/equalizer/graph/parallel_paint.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <latch>

namespace quorin {

namespace {

// Our own pool: work queued on the global one (long computations of other views) must not
// hold up a frame.
QThreadPool &graphPool()
{
    static QThreadPool pool;
    return pool;
}

int helperThreads()
{
    constexpr int most = 3; // with the caller's, four at once
    return std::clamp(QThread::idealThreadCount() - 1, 0, most);
}

} // namespace

void runInParallel(std::size_t count, const std::function<void(std::size_t)> &work)
{
    const std::size_t helpers =
        std::min(static_cast<std::size_t>(helperThreads()), count > 0 ? count - 1 : 0);
    std::atomic<std::size_t> next = 0;
    const auto drain = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::latch done(static_cast<std::ptrdiff_t>(helpers));
    QThreadPool &pool = graphPool();
    pool.setMaxThreadCount(std::max(1, helperThreads()));
    for (std::size_t k = 0; k < helpers; ++k) {
        pool.start([&] {
            drain();
            done.count_down();
        });
    }
    drain();
    done.wait();
}

void paintInStripes(QImage &picture,
                    const std::function<void(QPainter &painter, int first, int rows)> &paint)
{
    const qreal ratio = picture.devicePixelRatio();
    const int height = picture.height();
    // More stripes than threads: the lines crowd into some rows more than others.
    constexpr int stripes = 8;
    const int rows = (height + stripes - 1) / stripes;
    uchar *const bits = picture.bits(); // detached here, not in the threads
    const qsizetype stride = picture.bytesPerLine();
    runInParallel(stripes, [&](std::size_t stripe) {
        const int first = static_cast<int>(stripe) * rows;
        const int count = std::min(rows, height - first);
        if (count <= 0)
            return;
        // A picture of its own over the same pixels (a picture takes one painter at a time),
        // clipped to the stripe's whole rows and scaled as the picture is.
        QImage view(bits, picture.width(), height, stride, picture.format());
        QPainter painter(&view);
        painter.setClipRect(QRect(0, first, picture.width(), count));
        painter.setTransform(QTransform::fromScale(ratio, ratio));
        paint(painter, first, count);
    });
}

} // namespace quorin
