#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/automation/RunningAppInfo.h"
#include "app/automation/WorkspaceSource.h"
#include "platform/runtime/MainQueue.h"

namespace tavelin {

// The snapshot of running applications and of the frontmost one that the activation rules read on
// every tick. After start() every launch, termination or activation the workspace reports leads,
// one main-queue turn later, to a refresh and one onChange call. A snapshot that cannot be read
// keeps the previous one (an empty list would end every "until the app quits" override at once).
// Main thread only; callbacks do nothing once the monitor is gone.
class AppActivityMonitor
{
public:
    AppActivityMonitor(std::shared_ptr<WorkspaceSource> workspace,
                       MainQueue& mainQueue,
                       std::function<void()> onChange);
    ~AppActivityMonitor();
    AppActivityMonitor(const AppActivityMonitor&) = delete;
    AppActivityMonitor& operator=(const AppActivityMonitor&) = delete;

    // Applications with a bundle identifier, in the workspace's order; empty until the first refresh.
    const std::vector<RunningAppInfo>& runningApps() const { return m_runningApps; }
    const std::optional<std::string>& frontmostBundleID() const { return m_frontmostBundleID; }

    // Rereads the workspace now.
    void refreshSnapshot();
    // Takes the first snapshot and follows the workspace; a second call does nothing.
    void start();
    // Stops following, so that the workspace need not watch for launches; the snapshot keeps what
    // it last read until start() takes a fresh one.
    void stop();
    bool isStarted() const { return !m_observers.empty(); }

    // The user-facing applications running now (regular ones, not this program), sorted by name
    // case-insensitively and stably, for the application pickers; reads the workspace afresh.
    std::vector<RunningAppInfo> userApps() const;

    // The snapshot entry of one workspace entry; absent without a bundle identifier.
    static std::optional<RunningAppInfo> makeInfo(const WorkspaceApplication& app);

private:
    std::shared_ptr<WorkspaceSource> m_workspace;
    MainQueue& m_mainQueue;
    std::function<void()> m_onChange;
    std::vector<RunningAppInfo> m_runningApps;
    std::optional<std::string> m_frontmostBundleID;
    std::vector<WorkspaceSource::ObserverToken> m_observers;
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};

} // namespace tavelin
