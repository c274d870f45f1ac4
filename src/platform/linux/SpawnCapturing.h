#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavelin {

// A child started by spawnCapturing: its pid and the read end (close-on-exec) of the pipe on its
// captured descriptor. The caller reads it to the end, closes it and reaps the child.
struct CapturedChild
{
    pid_t pid = -1;
    int output = -1;
};

// Starts argv[0] (a path, never searched for) with exactly `environment`, standard input on
// /dev/null and descriptor `captured` (1 or 2) on a new pipe; with `silenceOther` the other of 1
// and 2 goes to /dev/null, otherwise the child inherits it. The child starts with no signal
// blocked, whatever the calling thread holds. Absent when the pipe or the spawn fails.
std::optional<CapturedChild> spawnCapturing(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& environment, int captured,
                                            bool silenceOther);

} // namespace tavelin
