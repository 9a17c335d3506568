// A stand-in for the application module in the host's tests. Its view is a
// label that, once the window has been painted and the Bluetooth LE plugin
// has answered "isAvailable", prints what the host handed it and what it sees
// of the window on standard output, then closes the window.
//
// STAND_IN_VIEW=none makes the entry point refuse to create a view,
// STAND_IN_VIEW=throw makes it throw, STAND_IN_VIEW=place:X,Y,W,H moves and sizes the window
// so before it closes it (as a user would before quitting).

#include "engine/app_module.h"
#include "engine/channels.h"
#include "engine/engine.h"

#include <QLabel>
#include <QPaintEvent>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class ReportingView : public QLabel {
public:
    ReportingView(engine::Engine &engine, std::vector<std::string> arguments, QWidget *parent)
        : QLabel(QStringLiteral("stand-in module"), parent)
        , _arguments(std::move(arguments))
        , _methods(engine.messenger(), "bluetoothle/method")
    {
        _methods.invokeMethod(
            "isAvailable", engine::Value(), [this](const engine::codec::MethodResult &result) {
                _pluginAnswer = result.success          ? "success " + result.result.toString()
                                : result.notImplemented ? std::string("not implemented")
                                                        : "error " + result.errorCode;
                _reportWhenReady();
            });
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (_painted)
            return;
        _painted = true;
        // Reported from the event loop, not from inside the paint.
        QTimer::singleShot(0, this, [this] { _reportWhenReady(); });
    }

private:
    void _reportWhenReady()
    {
        if (!_painted || _pluginAnswer.empty() || _reported)
            return;
        _reported = true;
        QWidget *top = window();
        const QWindow *handle = top->windowHandle();
        const qreal ratio = handle->devicePixelRatio();
        // Placed as Windows places a window: the frame's corner at the
        // origin; sized by its content.
        const QPoint origin = handle->framePosition();
        const QSize size = handle->size();
        const auto device = [ratio](int value) {
            return static_cast<int>(std::lround(value * ratio));
        };
        std::printf("title: %s\n", top->windowTitle().toUtf8().constData());
        std::printf("geometry: %d %d %d %d\n", origin.x(), origin.y(), size.width(), size.height());
        std::printf("device geometry: %d %d %d %d\n", device(origin.x()), device(origin.y()),
                    device(size.width()), device(size.height()));
        std::printf("view covers the window: %s\n",
                    mapTo(top, QPoint(0, 0)) == QPoint(0, 0) && this->size() == top->size() ? "yes"
                                                                                            : "no");
        std::printf("window icon: %s\n", top->windowIcon().isNull() ? "none" : "set");
        std::printf("plugin: %s\n", _pluginAnswer.c_str());
        std::printf("argument count: %zu\n", _arguments.size());
        for (const std::string &argument : _arguments)
            std::printf("argument: %s\n", argument.c_str());
        std::fflush(stdout);
        const char *behaviour = std::getenv("STAND_IN_VIEW");
        const QString mode = QString::fromLocal8Bit(behaviour != nullptr ? behaviour : "");
        if (mode.startsWith(QStringLiteral("place:"))) {
            const QStringList values = mode.mid(6).split(u',');
            if (values.size() == 4) {
                top->move(values[0].toInt(), values[1].toInt());
                top->resize(values[2].toInt(), values[3].toInt());
            }
        }
        top->close();
    }

    std::vector<std::string> _arguments;
    engine::MethodChannel _methods;
    std::string _pluginAnswer;
    bool _painted = false;
    bool _reported = false;
};

} // namespace

extern "C" Q_DECL_EXPORT QWidget *norvaneCreateView(engine::Engine *engine,
                                                    const char *const *arguments, int argumentCount,
                                                    QWidget *parent)
{
    const char *behaviour = std::getenv("STAND_IN_VIEW");
    const std::string mode = behaviour != nullptr ? behaviour : "";
    if (mode == "none") {
        std::fprintf(stderr, "stand-in module: no view\n");
        return nullptr;
    }
    if (mode == "throw")
        throw std::runtime_error("stand-in module gave up");
    return new ReportingView(
        *engine, std::vector<std::string>(arguments, arguments + argumentCount), parent);
}

// The host's entry point type, checked against the definition above.
[[maybe_unused]] constexpr NorvaneCreateView checkedEntry = &norvaneCreateView;
