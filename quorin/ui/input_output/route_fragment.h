#pragma once

#include "quorin/ui/input_output/route_drag_host.h"

#include <functional>
#include <vector>

class QDrag;

namespace quorin {

class RouteDropArea;
class RouteOutputCard;
class RouteSourceCard;

// The routing of one input group onto the twelve outputs. The three views differ only in the
// mix kind (0 high-level, 1 low-level, 2 digital) and thereby in their number of inputs.
class RouteFragment : public RouteDragHost {
    Q_OBJECT
public:
    // Runs a drag to its end and returns what happened; QDrag::exec unless replaced.
    using DragRunner = std::function<Qt::DropAction(QDrag &)>;

    RouteFragment(int mixKind, QWidget *parent);
    ~RouteFragment() override;

    int mixKind() const override { return _mixKind; }
    int inputCount() const override;
    bool accepting() const override { return _accepting; }
    bool dragging() const override { return _dragging; }

    RouteOutputCard *outputCard(int output) const { return _outputCards.at(output); }
    RouteDropArea *dropArea(int output) const { return _dropAreas.at(output); }
    RouteSourceCard *sourceCard(int input) const { return _sourceCards.at(input); }

    void setDragRunner(DragRunner runner) { _dragRunner = std::move(runner); }

    // Reads the store again into every part of the view.
    void rebuild();

    // The drag and drop steps.
    void dragStarted() override;
    void dragEnded() override;
    void dragEntered() override;
    void dragLeft() override;
    void dropped(int input, int output) override;
    Qt::DropAction runDrag(QDrag &drag) override;

private:
    void _setFlags(bool dragging, bool accepting);
    void _selectOutput(int output);

    int _mixKind;
    bool _accepting = false;
    bool _dragging = false;
    bool _rebuildAfterDrag = false;
    std::vector<RouteOutputCard *> _outputCards;
    std::vector<RouteDropArea *> _dropAreas;
    std::vector<RouteSourceCard *> _sourceCards;
    DragRunner _dragRunner;
};

class HighLevelRouteFragment : public RouteFragment {
    Q_OBJECT
public:
    explicit HighLevelRouteFragment(QWidget *parent = nullptr);
};

class LowLevelRouteFragment : public RouteFragment {
    Q_OBJECT
public:
    explicit LowLevelRouteFragment(QWidget *parent = nullptr);
};

class DigitRouteFragment : public RouteFragment {
    Q_OBJECT
public:
    explicit DigitRouteFragment(QWidget *parent = nullptr);
};

} // namespace quorin
