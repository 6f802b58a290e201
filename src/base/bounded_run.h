#pragma once
// Work that must not outlive a time limit, whatever programs it starts: a
// background job's hung child would otherwise hold it (and its locks) for as
// long as the child hangs.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zorvit::base {

// Runs `work` in a forked copy of this process that leads a process group of
// its own, and returns the text `work` returned. The copy and every program
// it started (they share its group) are killed with SIGKILL when it has not
// ended after `limit`, or as soon as SIGTERM, SIGHUP or SIGINT comes to this
// process: such a signal ends the wait instead of this process. The copy also
// dies with this process. Nothing when `work` returned nothing or threw, or
// the copy could not be made, was killed or ended otherwise.
std::optional<std::string> RunBounded(std::chrono::milliseconds limit,
                                      const std::function<std::optional<std::string>()>& work);

}  // namespace zorvit::base
