#pragma once
// The group and other read and search bits that decide who a copy is for:
// whether every user may pass a folder (the way to a source), read a file,
// and list a folder (a folder copy that shows its names to all). One table
// of modes, which the tests of the three use alike; each row gives its
// group and others different bits, so that a look at either one alone, or
// at read for search, shows.

#include <sys/types.h>

namespace exstest {

struct GroupOthersBits {
    mode_t mode;
    bool allMayRead;  // its group and others may read it (a file: its copy keeps its bits)
    bool allMayPass;  // its group and others may search it (a folder: the way goes on open)
    // A folder whose group and others may both read and pass it: its copy
    // hides no names (on a way open to all).
    bool allMayList() const { return allMayRead && allMayPass; }
};

inline constexpr GroupOthersBits kGroupOthersBits[] = {
    {0755, true, true},    // open to all
    {0751, false, true},   // its group may list it, others may only pass
    {0715, false, true},   // others may list it, its group may only pass
    {0711, false, true},   // all may only pass
    {0754, true, false},   // others may read its names, not pass it
    {0745, true, false},   // its group may read its names, not pass it
    {0750, false, false},  // its group only
    {0705, false, false},  // others only, not its group
    {0700, false, false},  // its owner only
};

}  // namespace exstest
