#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/Expected.h"

namespace tavelin {

// The controller's one way to reach the privileged helper. Live: HelperClient over the helper's
// Unix socket; tests: FakeHelperTransport. Used from the main queue. A reply is one line without
// its line end; no reply (nullopt) means the helper could not be reached. A completion always runs
// as its own task on the main queue, never inside send(), and completions run in send order.
class HelperTransport
{
public:
    using Completion = std::function<void(std::optional<std::string> reply)>;

    virtual ~HelperTransport() = default;

    // The helper is installed where this transport expects it; asks nothing of the helper.
    virtual bool isInstalled() const = 0;
    // One exchange, returning at once or after a brief bounded wait (the live client waits about
    // 2 ms for a quick reply); the completion never runs inside the call. A null one ignores the
    // reply.
    virtual void send(std::string command, Completion completion) = 0;
    // One exchange that blocks the caller, after every exchange sent before it. With a timeout the
    // call returns within about that long, waiting for the earlier exchanges included; whatever is
    // still unanswered then ends with no reply.
    virtual std::optional<std::string> sendSync(const std::string& command,
                                                std::optional<std::chrono::milliseconds> timeout) = 0;
    virtual void disconnect() = 0;
    // Whether the helper last connected to can read this process's executable (a helper that
    // cannot refuses it, whatever it was told to trust); absent when not known.
    virtual std::optional<bool> helperCanReadThisProgram() const { return std::nullopt; }
    // Install, update or remove the helper; the error is the user-facing text.
    [[nodiscard]] virtual Expected<void, std::string> install() = 0;
    [[nodiscard]] virtual Expected<void, std::string> uninstall() = 0;
};

} // namespace tavelin
