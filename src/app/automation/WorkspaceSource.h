#pragma once

#include "platform/runtime/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// How an application presents itself: regular ones own a window the user switches to;
// accessory and prohibited ones (background agents, helpers, daemons) do not.
enum class ActivationPolicy
{
    regular,
    accessory,
    prohibited,
};

// One running process as the desktop knows it. An empty bundle identifier makes it invisible to
// the running-application monitor.
struct WorkspaceApplication
{
    std::string bundleIdentifier; // a desktop-file id (without ".desktop") or the executable's name
    std::optional<std::string> localizedName;
    std::int32_t processIdentifier = 0;
    std::optional<WallTime> launchDate;
    ActivationPolicy activationPolicy = ActivationPolicy::prohibited;
    bool operator==(const WorkspaceApplication&) const = default;
};

// The desktop's view of running applications and of the one in front. Live: LinuxWorkspace (/proc,
// desktop entries, the X11 active window); tests: FakeWorkspaceSource. Main thread only; observers
// are called on the main thread, once per change the source noticed (launch, termination,
// activation), never inside a call into the source.
class WorkspaceSource
{
public:
    enum class Notice
    {
        didLaunchApplication,
        didTerminateApplication,
        didActivateApplication,
    };
    using Observer = std::function<void(Notice)>;
    using ObserverToken = std::uint64_t;

    virtual ~WorkspaceSource() = default;

    // Every running application in the desktop's order; absent when the list cannot be read right
    // now (a transient failure), so that callers keep what they had rather than see none.
    virtual std::optional<std::vector<WorkspaceApplication>> runningApplications() = 0;
    // The application owning the active window; absent with no display or no active window.
    virtual std::optional<WorkspaceApplication> frontmostApplication() = 0;
    // This program's own bundle identifier, when it has one.
    virtual std::optional<std::string> ownBundleIdentifier() const = 0;

    virtual ObserverToken addObserver(Observer observer) = 0;
    virtual void removeObserver(ObserverToken token) = 0;
};

} // namespace tavelin
