/*
 * Runs the workspace against real child processes, real desktop entry files and, in the last test,
 * a private X server. The fixture supplies one entry that matches `sleep` and options that read
 * it; an AppActivityMonitor polls the workspace on the manual queue, and the tests pump that queue
 * until the monitor's lists show the expected change. Display :65000 stands for having no X
 * server, which separates recognition by desktop entry from recognition by window.
 */
#include "desktop/LinuxWorkspace.h"

#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DesktopTestSupport.h"
#include "app/automation/AppActivityMonitor.h"
#include "desktop/XcbConnection.h"
#include "fakes/TempFolder.h"

extern char** environ;

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A child process running `sleep`, ended and reaped on destruction or by stop().
class SleepingChild
{
public:
    SleepingChild()
    {
        // posix_spawnp takes pointers to non-const characters, so the arguments are writable
        // arrays and not string literals.
        char program[] = "sleep", seconds[] = "60";
        char* argv[] = {program, seconds, nullptr};
        if (posix_spawnp(&m_pid, "sleep", nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~SleepingChild() { stop(); }
    void stop()
    {
        // Makes a second stop() harmless, as when the destructor follows an explicit call. It also
        // keeps a failed spawn away from kill(), where pid -1 would address every process this
        // user may signal.
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        // Without the wait the killed child would stay in the process table as a zombie and keep
        // its pid.
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    std::int32_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// The result points into the given list, so it is valid only as long as that list is; null means
// no such pid.
const RunningAppInfo* findPid(const std::vector<RunningAppInfo>& apps, std::int32_t pid)
{
    const auto found = std::find_if(apps.begin(), apps.end(), [&](const RunningAppInfo& a) { return a.pid == pid; });
    return found == apps.end() ? nullptr : &*found;
}

class LinuxWorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The command is `sleep` behind an `env A=1` prefix and before a `%u` placeholder, so a
        // match has to look past both. The file name gives the identifier org.example.Sleeper, and
        // the German name is the one the fixture's de_DE locale selects.
        entries.write("applications/org.example.Sleeper.desktop",
                      "[Desktop Entry]\nType=Application\nName=Sleeper\nName[de]=Schläfer\nExec=env A=1 sleep %u\n"
                      "Icon=org.example.Sleeper\n");
    }

    LinuxWorkspace::Options options(std::optional<std::string> display)
    {
        LinuxWorkspace::Options o;
        o.uid = ::getuid();
        o.ownPid = ::getpid();
        o.ownBundleIdentifier = "com.pellam.corvane";
        o.desktopEntryFolders = {entries / "applications"};
        o.locale = "de_DE.UTF-8";
        o.displayName = std::move(display);
        // Short against the five-second limit of pumpUntil, so a change has many polls in which to
        // show up.
        o.pollInterval = std::chrono::milliseconds(50);
        return o;
    }

    TempFolder entries;
    ManualMainQueue queue;
};

TEST_F(LinuxWorkspaceTest, AChildProcessAppearsUnderItsDesktopEntryAndDisappears)
{
    auto workspace = std::make_shared<LinuxWorkspace>(options(":65000")); // no display
    int changes = 0;
    AppActivityMonitor monitor(workspace, queue, [&] { ++changes; });
    monitor.start();
    EXPECT_FALSE(workspace->hasDisplay());
    ASSERT_NE(findPid(monitor.runningApps(), ::getpid()), nullptr);
    EXPECT_EQ(findPid(monitor.runningApps(), ::getpid())->bundleID, "com.pellam.corvane");

    SleepingChild child;
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(pumpUntil(queue, [&] { return findPid(monitor.runningApps(), child.pid()) != nullptr; }));
    // Copied out of the list, because the pid is needed below after the process has left it.
    const auto app = *findPid(monitor.runningApps(), child.pid());
    EXPECT_EQ(app.bundleID, "org.example.Sleeper");
    EXPECT_EQ(app.name, "Schläfer");
    ASSERT_TRUE(app.launchDate);
    // Allows 30 seconds in either direction, so the check tells a real start time from a wrong
    // epoch or unit without depending on exact clocks.
    EXPECT_LT(std::chrono::abs(*app.launchDate - std::chrono::system_clock::now()), std::chrono::seconds(30));
    EXPECT_FALSE(monitor.frontmostBundleID());
    // Without a window list, a menu entry makes an application the user's.
    const auto user = monitor.userApps();
    EXPECT_NE(findPid(user, child.pid()), nullptr);
    // This process is listed as running under its own identifier, but it must not count as one of
    // the user's applications.
    EXPECT_EQ(findPid(user, ::getpid()), nullptr);

    // Taken before the child ends, so that the earlier appearance cannot satisfy the check for a
    // new change.
    const int before = changes;
    child.stop();
    ASSERT_TRUE(pumpUntil(queue, [&] { return findPid(monitor.runningApps(), app.pid) == nullptr; }));
    EXPECT_GT(changes, before);
}

TEST_F(LinuxWorkspaceTest, AFailedProcessListIsNoListAndTheLookupNamesByEntry)
{
    TempFolder empty; // no proc folder at all
    auto o = options(":65000");
    // With no proc folder under the root the answer must be nullopt and not an empty list, which
    // would read as every application having quit.
    o.root = empty.path();
    LinuxWorkspace broken(o);
    EXPECT_EQ(broken.runningApplications(), std::nullopt);

    SleepingChild child;
    LinuxWorkspace workspace(options(":65000"));
    ASSERT_TRUE(workspace.runningApplications()); // builds the entry index the lookup shares
    const auto lookup = workspace.runningAppLookup();
    std::optional<ProcessSampler::RunningApp> found;
    // The join comes before `found` is read, so the two threads never touch it at the same time.
    std::thread([&] { found = lookup(child.pid()); }).join(); // the poller asks from its own queue
    ASSERT_TRUE(found);
    EXPECT_EQ(found->localizedName, "Schläfer");
    EXPECT_EQ(found->executableName, "sleep");
    EXPECT_EQ(workspace.applicationIconName(child.pid()), "org.example.Sleeper");
    EXPECT_EQ(workspace.applicationIconName(::getpid()), std::nullopt) << "no desktop entry runs the tests";
    EXPECT_EQ(workspace.applicationIconName(1), std::nullopt) << "another user's, or without an entry";
}

TEST_F(LinuxWorkspaceTest, TheActiveWindowsOwnerIsFrontmostAndWindowOwnersAreRegular)
{
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.started());
    // Both children match the same desktop entry, which leaves the window as the only difference
    // between them.
    SleepingChild withWindow, withoutWindow;
    auto workspace = std::make_shared<LinuxWorkspace>(options(xvfb.display()));
    ASSERT_TRUE(workspace->hasDisplay());
    int changes = 0;
    AppActivityMonitor monitor(workspace, queue, [&] { ++changes; });
    monitor.start();
    EXPECT_FALSE(monitor.frontmostBundleID());

    // The test plays window manager: one window owned by the first child, listed and activated.
    XcbConnection wm(xvfb.display());
    const auto window = xcb_generate_id(wm.get());
    // The window is never mapped; the properties set below are enough to make its owner count.
    xcb_create_window(wm.get(), XCB_COPY_FROM_PARENT, window, wm.root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // A property of format 32 is read as 32-bit units, so the pid is stored in a variable of
    // exactly that width.
    const auto pid = static_cast<std::uint32_t>(withWindow.pid());
    xcb_change_property(wm.get(), XCB_PROP_MODE_REPLACE, window, wm.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    xcb_change_property(wm.get(), XCB_PROP_MODE_REPLACE, wm.root(), wm.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1,
                        &window);
    xcb_change_property(wm.get(), XCB_PROP_MODE_REPLACE, wm.root(), wm.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                        1, &window);
    // XCB buffers requests on the client side; without the flush the server might not see the
    // properties while the test waits for them.
    wm.flush();

    ASSERT_TRUE(pumpUntil(queue, [&] { return monitor.frontmostBundleID().has_value(); }));
    EXPECT_EQ(monitor.frontmostBundleID(), "org.example.Sleeper");
    const auto user = monitor.userApps();
    EXPECT_NE(findPid(user, withWindow.pid()), nullptr);
    EXPECT_EQ(findPid(user, withoutWindow.pid()), nullptr); // same entry, but no window

    // An active window of XCB_WINDOW_NONE means that nothing has the focus, so the frontmost
    // application must become empty again and not keep its last value.
    const xcb_window_t none = XCB_WINDOW_NONE;
    xcb_change_property(wm.get(), XCB_PROP_MODE_REPLACE, wm.root(), wm.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                        1, &none);
    wm.flush();
    ASSERT_TRUE(pumpUntil(queue, [&] { return !monitor.frontmostBundleID().has_value(); }));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
