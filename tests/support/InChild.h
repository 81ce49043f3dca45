#pragma once
// Work run in a forked child process, for tests that set limits a process
// cannot take back (of its address space, say) or that must survive a
// child that never ends.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace exstest {

// Runs `work` in a forked child and gives the text it returned; nothing
// when the child could not be started, did not exit with 0, or had not
// ended within `deadline` (it is killed then).
std::optional<std::string> inChild(const std::function<std::string()>& work, std::chrono::milliseconds deadline);

// In a child process: gives it mounts of its own, which no other process
// sees (a mount namespace whose mounts propagate nowhere). False when that
// cannot be made here (not root, no namespaces).
bool ownMounts();

}  // namespace exstest
