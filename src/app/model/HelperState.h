#pragma once

#include <string>
#include <variant>

namespace tavelin {

// The controller's view of the privileged helper; fan commands go out only while connected.
// `HelperStateError` carries the user-facing text of a failed installation.
struct HelperStateChecking
{
    bool operator==(const HelperStateChecking&) const = default;
};
struct HelperStateNotInstalled
{
    bool operator==(const HelperStateNotInstalled&) const = default;
};
struct HelperStateOutdated
{
    bool operator==(const HelperStateOutdated&) const = default;
};
struct HelperStateNotRunning
{
    bool operator==(const HelperStateNotRunning&) const = default;
};
struct HelperStateConnected
{
    bool operator==(const HelperStateConnected&) const = default;
};
// Why the helper refused this program, where the application can tell: the protocol's "DENIED"
// says only that it did.
enum class HelperRefusal
{
    unknown,
    // The helper cannot read this program's executable, so it trusts no identity of it: it lacks
    // root's right to, and runs as another user or group than this process, or this process is
    // non-dumpable (as the installed, setgid copy always is).
    programUnreadable,
};
struct HelperStateUnauthorized
{
    HelperRefusal cause = HelperRefusal::unknown;
    bool operator==(const HelperStateUnauthorized&) const = default;
};
struct HelperStateError
{
    std::string message;
    bool operator==(const HelperStateError&) const = default;
};

using HelperState = std::variant<HelperStateChecking,
                                 HelperStateNotInstalled,
                                 HelperStateOutdated,
                                 HelperStateNotRunning,
                                 HelperStateConnected,
                                 HelperStateUnauthorized,
                                 HelperStateError>;

} // namespace tavelin
