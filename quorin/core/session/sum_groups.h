#pragma once

#include "quorin/core/store/notifier.h"

#include <vector>

namespace quorin {

// The outputs the user joined to hear their acoustic sum: a list of groups, each a set of
// outputs in output order, and the one shown. An output plays in one group at most. Every
// change notifies once; what changes nothing does not notify.
class SumGroups : public Notifier<SumGroups> {
public:
    const std::vector<std::vector<int>> &groups() const { return _groups; }
    // The index of the group shown, -1 before one was formed.
    int shownIndex() const { return _shown; }
    // The group shown, in output order; empty before one was formed.
    std::vector<int> shown() const;

    // Starts another group with output `channel` (taking it out of the one it was in) and
    // shows it; the group shown before is kept.
    void newGroup(int channel);
    // Adds output `channel` to the group shown (taking it out of any other), or takes it out;
    // with no group yet, one is formed for it.
    void setMember(int channel, bool member);
    // Shows the group output `channel` plays in, if it is another than the one shown; true
    // when it did.
    bool showGroupOf(int channel);

    // No group: what a session starts with.
    void reset();

private:
    std::vector<std::vector<int>> _groups;
    int _shown = -1;
};

} // namespace quorin
