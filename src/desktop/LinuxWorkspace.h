#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "app/automation/WorkspaceSource.h"
#include "app/hardware/ProcessSampler.h"
#include "desktop/XcbConnection.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/UserProcessTracker.h"

namespace tavelin {

// The running applications of this user's desktop. Applications are the user's processes under
// /proc, named by the desktop entry that runs their program (its id stands for the bundle
// identifier, its name for the display name) or else by the program's own name; launch dates come
// from the process start times. Linux announces no launches, so while anyone observes, the pid list
// is compared on a short interval, new processes alone are read, and only changes are published;
// with no observer nothing runs, and a read of the applications checks what it knew by start time. With an X display the frontmost application is
// the owner (_NET_WM_PID) of _NET_ACTIVE_WINDOW, followed through property-change events, and the
// regular applications are those owning a window of _NET_CLIENT_LIST. Without one (no X,
// Wayland without X, a window manager that keeps no client list) there is no frontmost
// application, and applications whose desktop entry is shown in menus count as regular. Desktop
// entries are read, never run, and re-read when their folders change. Main thread only, except
// runningAppLookup().
class LinuxWorkspace final : public QObject, public WorkspaceSource
{
    Q_OBJECT

public:
    struct Options
    {
        std::filesystem::path root = "/"; // /proc lives below it
        uid_t uid = 0;
        std::int32_t ownPid = 0; // this process: listed under ownBundleIdentifier
        std::optional<std::string> ownBundleIdentifier;
        std::vector<std::filesystem::path> desktopEntryFolders;
        std::string locale = "C";
        std::optional<std::string> displayName; // absent: $DISPLAY
        std::chrono::milliseconds pollInterval{1000};
    };
    // This user, this process, the standard folders and locale, $DISPLAY.
    static Options liveOptions(std::optional<std::string> ownBundleIdentifier);

    explicit LinuxWorkspace(Options options, QObject* parent = nullptr);
    ~LinuxWorkspace() override;

    std::optional<std::vector<WorkspaceApplication>> runningApplications() override;
    std::optional<WorkspaceApplication> frontmostApplication() override;
    std::optional<std::string> ownBundleIdentifier() const override { return m_options.ownBundleIdentifier; }
    ObserverToken addObserver(Observer observer) override;
    void removeObserver(ObserverToken token) override;

    bool hasDisplay() const { return m_x && m_x->isConnected(); }

    // Names for the top-process list, from the same desktop entries: callable from any thread.
    ProcessSampler::RunningAppLookup runningAppLookup() const;
    // The icon named by the desktop entry of the user's process `pid` (a theme name or a file path);
    // absent for another user's process, one without an entry, or an entry without an icon.
    std::optional<std::string> applicationIconName(std::int32_t pid);

private:
    WorkspaceApplication describe(const UserProcessScanner::Process& process, const DesktopEntryIndex& index) const;
    std::shared_ptr<const DesktopEntryIndex> index();
    void poll();
    bool update();
    void publish(Notice notice);
    void handleXEvent(xcb_generic_event_t* event);
    std::optional<std::int32_t> windowPid(xcb_window_t window);
    std::optional<std::int32_t> readActivePid();
    void readClientList();

    Options m_options;
    UserProcessTracker m_tracker;
    QTimer m_pollTimer;
    QElapsedTimer m_sinceUpdate; // invalid until the first update

    struct SharedIndex
    {
        std::mutex mutex;
        std::shared_ptr<const DesktopEntryIndex> index;
        std::vector<std::filesystem::file_time_type> folderTimes;
    };
    std::shared_ptr<SharedIndex> m_index = std::make_shared<SharedIndex>();

    std::unique_ptr<XcbConnection> m_x;
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t m_clientListAtom = XCB_ATOM_NONE;
    xcb_atom_t m_wmPidAtom = XCB_ATOM_NONE;
    std::optional<std::int32_t> m_activePid;
    std::optional<std::set<std::int32_t>> m_windowPids; // absent: no client list known

    std::map<ObserverToken, Observer> m_observers;
    ObserverToken m_lastToken = 0;
};

} // namespace tavelin
