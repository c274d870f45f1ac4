/*
 * Drives AppActivityMonitor with a fake workspace and a hand-run queue, so the tests decide when
 * notices arrive and when deferred work runs. A notice from the workspace only schedules a
 * refresh; running the queue performs it, updates the snapshot and calls the change callback,
 * which the fixture counts. refreshSnapshot and start read the workspace at once, without the
 * queue. userApps stands apart from this path and leaves the snapshot alone.
 */
#include "app/automation/AppActivityMonitor.h"

#include <gtest/gtest.h>

#include "fakes/FakeWorkspaceSource.h"
#include "fakes/ManualMainQueue.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The launch date starts out unset; a test that needs one assigns it afterwards.
WorkspaceApplication app(std::string id,
                         std::optional<std::string> name,
                         std::int32_t pid,
                         ActivationPolicy policy = ActivationPolicy::regular)
{
    return WorkspaceApplication{std::move(id), std::move(name), pid, std::nullopt, policy};
}

std::vector<std::string> names(const std::vector<RunningAppInfo>& apps)
{
    std::vector<std::string> result;
    for (const auto& a : apps)
        result.push_back(a.name);
    return result;
}

// Member order matters. The monitor is built last, from a queue and workspace that already exist,
// and destroyed first, while the queue and the counter used by its callback are still alive.
class AppActivityMonitorTest : public ::testing::Test
{
protected:
    AppActivityMonitorTest()
        : workspace(std::make_shared<FakeWorkspaceSource>())
        , monitor(std::make_unique<AppActivityMonitor>(workspace, queue, [this] { ++changes; }))
    {
    }

    ManualMainQueue queue;
    std::shared_ptr<FakeWorkspaceSource> workspace;
    int changes = 0;
    std::unique_ptr<AppActivityMonitor> monitor;
};

TEST_F(AppActivityMonitorTest, SnapshotSkipsAppsWithoutIdentifierAndNamesTheNamelessByIdentifier)
{
    WorkspaceApplication dated = app("org.example.Editor", "Editor", 10);
    dated.launchDate = wallTimeFromReferenceSeconds(1000);
    // Of these four, only the entry with an empty identifier is dropped. A missing name is
    // replaced by the identifier, and the prohibited policy does not keep a process out of the
    // snapshot, unlike in userApps.
    workspace->applications = {dated, app("", "Nameless", 11), app("htop", std::nullopt, 12),
                               app("htop", std::nullopt, 13, ActivationPolicy::prohibited)};
    workspace->frontmost = dated;
    monitor->refreshSnapshot();

    const std::vector<RunningAppInfo> expected{
        {"org.example.Editor", "Editor", 10, wallTimeFromReferenceSeconds(1000)},
        {"htop", "htop", 12, std::nullopt},
        {"htop", "htop", 13, std::nullopt}, // two processes of one application stay two entries
    };
    EXPECT_EQ(monitor->runningApps(), expected);
    EXPECT_EQ(monitor->frontmostBundleID(), "org.example.Editor");

    // A frontmost application without an identifier is reported as no frontmost application, not
    // as an empty string.
    workspace->frontmost = app("", "Nameless", 11);
    monitor->refreshSnapshot();
    EXPECT_FALSE(monitor->frontmostBundleID());
}

TEST_F(AppActivityMonitorTest, AnUnreadableListKeepsThePreviousSnapshot)
{
    workspace->applications = {app("org.example.Game", "Game", 20)};
    monitor->refreshSnapshot();
    // A failed read is not the same as an empty list: Game must survive it.
    workspace->readable = false;
    workspace->frontmost.reset();
    monitor->refreshSnapshot();
    EXPECT_EQ(names(monitor->runningApps()), std::vector<std::string>{"Game"});
    EXPECT_FALSE(monitor->frontmostBundleID());
}

TEST_F(AppActivityMonitorTest, NoticesRefreshOneTurnLaterAndStartOnlyOnce)
{
    monitor->start();
    monitor->start();
    // The second start neither adds an observer nor reads the workspace again.
    EXPECT_EQ(workspace->observers.size(), 1u);
    EXPECT_EQ(workspace->reads, 1);

    workspace->applications = {app("org.example.Game", "Game", 20)};
    workspace->notify(WorkspaceSource::Notice::didLaunchApplication);
    EXPECT_TRUE(monitor->runningApps().empty()); // not inside the notice
    EXPECT_EQ(changes, 0);
    workspace->notify(WorkspaceSource::Notice::didActivateApplication);
    queue.runUntilIdle();
    EXPECT_EQ(names(monitor->runningApps()), std::vector<std::string>{"Game"});
    // Two notices give two changes: they are not merged, and start itself adds none.
    EXPECT_EQ(changes, 2);
}

TEST_F(AppActivityMonitorTest, AStoppedMonitorFollowsNothingAndAFreshStartRereads)
{
    monitor->start();
    monitor->stop();
    EXPECT_TRUE(workspace->observers.empty());
    EXPECT_FALSE(monitor->isStarted());

    workspace->applications = {app("org.example.Game", "Game", 20)};
    monitor->start();
    // The queue is not run here, so the list below must come from the read inside start.
    EXPECT_EQ(workspace->observers.size(), 1u);
    EXPECT_EQ(names(monitor->runningApps()), std::vector<std::string>{"Game"});
}

TEST_F(AppActivityMonitorTest, NoticesAfterTheMonitorIsGoneDoNothing)
{
    monitor->start();
    // Copied before the reset, because destroying the monitor removes its observers from the
    // workspace. Calling the copies must not touch the destroyed monitor, and running the queue
    // shows that they left no work that reports a change.
    auto observers = workspace->observers; // a notice already on its way
    monitor.reset();
    EXPECT_TRUE(workspace->observers.empty());
    for (const auto& [token, observer] : observers)
        observer(WorkspaceSource::Notice::didTerminateApplication);
    queue.runUntilIdle();
    EXPECT_EQ(changes, 0);
}

TEST_F(AppActivityMonitorTest, UserAppsAreRegularOthersSortedByNameIgnoringCase)
{
    workspace->ownBundleID = "com.pellam.corvane";
    // Three of the seven drop out: the application itself, the accessory and the one without an
    // identifier. Plain byte order would put "Beta" before "alpha", so the result also shows that
    // case is ignored.
    workspace->applications = {
        app("org.example.gamma", "gamma", 1),  app("com.pellam.corvane", "Tavelin", 2),
        app("org.example.Beta", "Beta", 3),    app("org.example.agent", "Agent", 4, ActivationPolicy::accessory),
        app("org.example.alpha", "alpha", 5),  app("", "No Identifier", 6),
        app("org.example.alpha2", "alpha", 7),
    };
    const auto apps = monitor->userApps();
    EXPECT_EQ(names(apps), (std::vector<std::string>{"alpha", "alpha", "Beta", "gamma"}));
    EXPECT_EQ(apps[0].pid, 5);                   // equal names keep the workspace's order
    EXPECT_TRUE(monitor->runningApps().empty()); // the snapshot is neither used nor changed
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
