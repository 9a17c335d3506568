#pragma once

#include "quorin/core/store/notifier.h"

namespace quorin {

// What the user has selected on the screens, kept apart from the amplifier's parameters: the
// output shown on the equalizer page, whether that page links it with its pair, and the output
// selected on the routing views (one for all three). A store copied, loaded or replaced
// leaves it alone. Its own notifier tells the views that show a selection; the setters only
// write, and whoever changes the selection notifies once it is complete.
class Selection : public Notifier<Selection> {
public:
    int equalizerChannel() const { return _equalizerChannel; }
    bool equalizerLinked() const { return _equalizerLinked; }
    int mixChannel() const { return _mixChannel; }

    void setEqualizerChannel(int channel) { _equalizerChannel = channel; }
    void setEqualizerLinked(bool linked) { _equalizerLinked = linked; }
    void setMixChannel(int channel) { _mixChannel = channel; }

    // Output 0 on both pages, not linked: what the program starts with.
    void reset();

private:
    int _equalizerChannel = 0;
    bool _equalizerLinked = false;
    int _mixChannel = 0;
};

} // namespace quorin
