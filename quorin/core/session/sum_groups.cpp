/*
 * Edits the list of groups and the index of the one shown. That index is -1 or valid in the list,
 * because groups are only appended until a reset drops them all; a group whose last output leaves
 * stays as an empty one.
 */
#include "quorin/core/session/sum_groups.h"

#include "quorin/core/store/data_center.h"

#include <algorithm>

namespace quorin {

std::vector<int> SumGroups::shown() const
{
    return _shown >= 0 ? _groups[static_cast<std::size_t>(_shown)] : std::vector<int>{};
}

void SumGroups::newGroup(int channel)
{
    if (!isChannel(channel))
        return;
    _groups.emplace_back();
    _shown = static_cast<int>(_groups.size()) - 1;
    // Notifies for the new group too: it starts empty, so adding the output always counts as a
    // change.
    setMember(channel, true);
}

void SumGroups::setMember(int channel, bool member)
{
    if (!isChannel(channel))
        return;
    const auto before = _groups;
    const int shownBefore = _shown;
    if (_shown < 0) {
        _groups.emplace_back();
        _shown = static_cast<int>(_groups.size()) - 1;
    }
    // An output plays in one group: joining this one takes it out of any other.
    for (std::size_t g = 0; g < _groups.size(); ++g) {
        auto &outputs = _groups[g];
        // Joining also erases the output from the shown group, which prevents duplicates. Adding 2
        // to {0, 2, 4} removes it and puts it back before 4, so nothing differs and nobody is
        // notified.
        if (member || static_cast<int>(g) == _shown)
            outputs.erase(std::remove(outputs.begin(), outputs.end(), channel), outputs.end());
    }
    auto &shown = _groups[static_cast<std::size_t>(_shown)];
    if (member)
        shown.insert(std::upper_bound(shown.begin(), shown.end(), channel), channel);
    if (_groups != before || _shown != shownBefore)
        notifyListeners();
}

bool SumGroups::showGroupOf(int channel)
{
    for (std::size_t g = 0; g < _groups.size(); ++g) {
        const auto &outputs = _groups[g];
        // The shown group is skipped, so an output already in it gives false.
        if (static_cast<int>(g) != _shown &&
            std::find(outputs.begin(), outputs.end(), channel) != outputs.end()) {
            _shown = static_cast<int>(g);
            notifyListeners();
            return true;
        }
    }
    return false;
}

void SumGroups::reset()
{
    if (_groups.empty() && _shown < 0)
        return;
    _groups.clear();
    _shown = -1;
    notifyListeners();
}

} // namespace quorin
