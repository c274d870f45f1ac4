#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "core/Expected.h"

namespace tavelin {

// Runs one program with an argument vector (never through a shell) and collects its standard
// output. Live: SubprocessRunner; tests: a fake answering from fixtures. Safe from any thread.
class CommandRunner
{
public:
    struct Output
    {
        int exitStatus = 0; // the program's exit code; 128 + signal when a signal ended it
        std::string standardOutput;
        bool operator==(const Output&) const = default;
    };

    enum class Error
    {
        notFound, // the program could not be started
        timedOut, // killed after the time limit
        failed,   // pipes or waiting failed
    };

    virtual ~CommandRunner() = default;
    // argv[0] is the program's absolute path. Output beyond maxOutputBytes is discarded.
    [[nodiscard]] virtual Expected<Output, Error>
    run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout, std::size_t maxOutputBytes) = 0;
};

std::string commandRunnerErrorText(CommandRunner::Error error);

// spawnChild (SpawnChild.h) with stdin and stderr on /dev/null, a fixed environment (C locale) and
// the child killed when the time limit passes.
class SubprocessRunner final : public CommandRunner
{
public:
    [[nodiscard]] Expected<Output, Error>
    run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout, std::size_t maxOutputBytes) override;
};

} // namespace tavelin
