/*
 * Answers which of the user's applications run and which is in front, and tells observers when
 * that changes. Process data comes from m_tracker, read on demand or by the poll timer, while
 * window data comes from X properties, read at construction and again on property events.
 * describe() joins both with the desktop entries from index() into one application record. The
 * parsed entries sit behind a mutex in m_index, because the function made by runningAppLookup()
 * reads them from other threads.
 */
#include "desktop/LinuxWorkspace.h"

#include <cstdlib>

#include <unistd.h>

namespace tavelin {

namespace {

// Gives one time per folder, in the same order, so two results can be compared as a whole. A
// folder that can't be read counts as the minimum time; when it appears later its time differs and
// the index is rebuilt.
std::vector<std::filesystem::file_time_type> folderTimes(const std::vector<std::filesystem::path>& folders)
{
    std::vector<std::filesystem::file_time_type> times;
    for (const auto& folder : folders) {
        std::error_code error;
        const auto time = std::filesystem::last_write_time(folder, error);
        times.push_back(error ? std::filesystem::file_time_type::min() : time);
    }
    return times;
}

// The first 32-bit word of a window property of `type`, absent when the window lacks it.
std::optional<std::uint32_t> firstWord(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t type)
{
    // The length is counted in 32-bit units, so 1 asks for four bytes.
    auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<std::uint32_t> word;
    // A missing property has format 0, and one of another type comes back with no value bytes, so
    // both format and length must be checked before the word is read.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        word = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // xcb replies are malloc'ed and belong to the caller; free() accepts null.
    std::free(reply);
    return word;
}

} // namespace

// Fills in only what depends on the running process; `root`, `displayName` and `pollInterval` keep
// their defaults.
LinuxWorkspace::Options LinuxWorkspace::liveOptions(std::optional<std::string> ownBundleIdentifier)
{
    Options options;
    options.uid = ::getuid();
    options.ownPid = static_cast<std::int32_t>(::getpid());
    options.ownBundleIdentifier = std::move(ownBundleIdentifier);
    options.desktopEntryFolders = DesktopEntryIndex::standardFolders();
    options.locale = DesktopEntryIndex::messageLocale();
    return options;
}

LinuxWorkspace::LinuxWorkspace(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_tracker(m_options.root, m_options.uid)
{
    m_x = std::make_unique<XcbConnection>(m_options.displayName);
    if (m_x->isConnected()) {
        m_activeWindowAtom = m_x->atom("_NET_ACTIVE_WINDOW");
        m_clientListAtom = m_x->atom("_NET_CLIENT_LIST");
        m_wmPidAtom = m_x->atom("_NET_WM_PID");
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Events are requested before the first reads below. A change made between the two then
        // still arrives as an event; in the other order it could be missed.
        xcb_change_window_attributes(m_x->get(), m_x->root(), XCB_CW_EVENT_MASK, &mask);
        m_x->setEventHandler([this](xcb_generic_event_t* event) { handleXEvent(event); });
        readClientList();
        m_activePid = readActivePid();
    }
    m_pollTimer.setInterval(m_options.pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { poll(); });
    // The timer runs only while someone observes: see addObserver().
}

LinuxWorkspace::~LinuxWorkspace()
{
    // The handler captures `this`, so it is detached before the members it uses are destroyed.
    if (m_x)
        m_x->setEventHandler(nullptr);
}

// Rebuilds the index when none exists yet or a folder time differs, and otherwise returns the
// stored one. A rebuild swaps the pointer, so callers still holding the previous index keep it
// valid through their own reference.
std::shared_ptr<const DesktopEntryIndex> LinuxWorkspace::index()
{
    std::lock_guard lock(m_index->mutex);
    // Taken before the folders are parsed: a change during parsing leaves an older time stored
    // here, so the next call rebuilds.
    auto times = folderTimes(m_options.desktopEntryFolders);
    if (!m_index->index || times != m_index->folderTimes) {
        m_index->index = std::make_shared<const DesktopEntryIndex>(m_options.desktopEntryFolders, m_options.locale);
        m_index->folderTimes = std::move(times);
    }
    return m_index->index;
}

WorkspaceApplication LinuxWorkspace::describe(const UserProcessScanner::Process& process,
                                              const DesktopEntryIndex& index) const
{
    WorkspaceApplication app;
    app.processIdentifier = process.pid;
    app.launchDate = process.launchDate;
    const auto* entry = index.entryForProgram(process.programNames());
    // This process keeps its configured identifier even when a desktop entry matches its program;
    // its name still comes from that entry.
    if (process.pid == m_options.ownPid && m_options.ownBundleIdentifier) {
        app.bundleIdentifier = *m_options.ownBundleIdentifier;
    } else if (entry) {
        app.bundleIdentifier = entry->id;
    } else {
        app.bundleIdentifier = process.programName();
    }
    app.localizedName = entry ? entry->name : process.programName();
    // With a client list, owning a window decides: a process with a window is regular, one with
    // only a desktop entry is accessory, the rest are prohibited. Without a list, the entry's
    // `noDisplay` stands in, so a hidden entry gives accessory and a shown one regular.
    if (m_windowPids)
        app.activationPolicy = m_windowPids->count(process.pid) ? ActivationPolicy::regular
                               : entry                          ? ActivationPolicy::accessory
                                                                : ActivationPolicy::prohibited;
    else
        app.activationPolicy = entry && !entry->noDisplay ? ActivationPolicy::regular
                               : entry                    ? ActivationPolicy::accessory
                                                          : ActivationPolicy::prohibited;
    return app;
}

// Refreshes the tracker and returns false if that fails. With the default interval of 1000 ms and
// no observer, a call 400 ms after the last update uses `list`, while one after 1500 ms uses
// `verify`.
bool LinuxWorkspace::update()
{
    // A list no older than one poll interval is as good as the poller's; an older one may hold
    // pids that were reused meanwhile.
    const bool recent = m_pollTimer.isActive() ||
                        (m_sinceUpdate.isValid() && m_sinceUpdate.elapsed() < m_options.pollInterval.count());
    if (!m_tracker.update(recent ? UserProcessTracker::Update::list : UserProcessTracker::Update::verify))
        return false;
    // Restarted only on success, so a failed read can't make an older list look recent.
    m_sinceUpdate.start();
    return true;
}

// An absent result means the processes couldn't be read, which callers must keep apart from an
// empty list.
std::optional<std::vector<WorkspaceApplication>> LinuxWorkspace::runningApplications()
{
    if (!update())
        return std::nullopt;
    const auto processes = m_tracker.processes();
    const auto entries = index();
    std::vector<WorkspaceApplication> apps;
    apps.reserve(processes.size());
    for (const auto& process : processes)
        apps.push_back(describe(process, *entries));
    return apps;
}

std::optional<WorkspaceApplication> LinuxWorkspace::frontmostApplication()
{
    if (!hasDisplay())
        return std::nullopt;
    m_activePid = readActivePid();
    if (!m_activePid)
        return std::nullopt;
    const auto process = m_tracker.read(*m_activePid);
    if (!process)
        return std::nullopt;
    return describe(*process, *index());
}

WorkspaceSource::ObserverToken LinuxWorkspace::addObserver(Observer observer)
{
    // Tokens count up from 1 and are not handed out again after removal, so an old token can't
    // remove a newer observer.
    const auto token = ++m_lastToken;
    m_observers.emplace(token, std::move(observer));
    if (!m_pollTimer.isActive()) {
        // The baseline: what runs now is not news.
        (void)update();
        m_tracker.takeChanges();
        m_pollTimer.start();
    }
    return token;
}

void LinuxWorkspace::removeObserver(ObserverToken token)
{
    m_observers.erase(token);
    if (m_observers.empty())
        m_pollTimer.stop();
}

void LinuxWorkspace::publish(Notice notice)
{
    // A copy: an observer may remove itself (or another) while it runs.
    const auto observers = m_observers;
    // The copy is walked but the live map decides: if the first observer removes the second, the
    // second is skipped. One added during the walk first hears the next notice.
    for (const auto& [token, observer] : observers)
        if (m_observers.count(token))
            observer(notice);
}

void LinuxWorkspace::poll()
{
    if (!m_tracker.update(UserProcessTracker::Update::poll))
        return; // a failed read is no news: the next one will tell
    m_sinceUpdate.start();
    const auto changes = m_tracker.takeChanges();
    // One poll can find both kinds of change; the ended processes are then announced before the
    // started ones.
    if (changes.terminated)
        publish(Notice::didTerminateApplication);
    // A process renamed by its exec is, to its observers, an application that started.
    if (changes.launched || changes.renamed)
        publish(Notice::didLaunchApplication);
}

std::optional<std::int32_t> LinuxWorkspace::windowPid(xcb_window_t window)
{
    const auto value = firstWord(m_x->get(), window, m_wmPidAtom, XCB_ATOM_CARDINAL);
    // Rejects 0 and values above the largest signed 32-bit number, which the cast below would turn
    // negative.
    if (!value || *value == 0 || *value > 0x7fffffff)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// Goes from the root window's active-window property to that window, then to its process id. The
// result is absent when no window is active or the window names no usable pid.
std::optional<std::int32_t> LinuxWorkspace::readActivePid()
{
    const xcb_window_t window =
        firstWord(m_x->get(), m_x->root(), m_activeWindowAtom, XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE);
    const auto pid = window == XCB_WINDOW_NONE ? std::nullopt : windowPid(window);
    // Waiting for a reply can move events from the socket into xcb's own queue, where the socket
    // no longer signals them, so a dispatch is requested.
    m_x->scheduleDispatch();
    return pid;
}

void LinuxWorkspace::readClientList()
{
    // At most 4096 windows: a client list is never near that, and the reply stays bounded.
    auto cookie = xcb_get_property(m_x->get(), 0, m_x->root(), m_clientListAtom, XCB_ATOM_WINDOW, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(m_x->get(), cookie, nullptr);
    // Without a usable property the set becomes absent rather than empty, and describe() falls
    // back to the desktop entries. An empty set would mean that no process owns a window.
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) {
        std::free(reply);
        m_windowPids.reset();
        return;
    }
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    // The value length is in bytes: 12 bytes are three windows.
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(xcb_window_t);
    std::set<std::int32_t> pids;
    for (std::size_t i = 0; i < count; ++i)
        if (const auto pid = windowPid(windows[i]))
            pids.insert(*pid);
    // Freed only after the loop, since `windows` points into the reply.
    std::free(reply);
    m_windowPids = std::move(pids);
    m_x->scheduleDispatch();
}

void LinuxWorkspace::handleXEvent(xcb_generic_event_t* event)
{
    // The top bit marks events sent by another client. Masking it lets both forms match:
    // PropertyNotify is 28, or 156 with the bit set, and 156 & 0x7f is 28.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->window != m_x->root())
        return;
    if (change->atom == m_clientListAtom) {
        readClientList();
    } else if (change->atom == m_activeWindowAtom) {
        const auto pid = readActivePid();
        // Moving between two windows of one process changes the property but not the pid, so no
        // notice goes out.
        if (pid == m_activePid)
            return;
        m_activePid = pid;
        publish(Notice::didActivateApplication);
    }
}

std::optional<std::string> LinuxWorkspace::applicationIconName(std::int32_t pid)
{
    const auto process = m_tracker.read(pid);
    if (!process)
        return std::nullopt;
    // Held in a local so that the index outlives the use of `entry` below.
    const auto entries = index();
    const auto* entry = entries->entryForProgram(process->programNames());
    if (!entry || entry->icon.empty())
        return std::nullopt;
    return entry->icon;
}

// Returns a function that works apart from this object: it has its own scanner, since m_tracker
// belongs to the main thread, and only a weak reference to the index. Copies of the function share
// one scanner, hence its mutex. Once the workspace is gone, or before index() has first run, it
// still gives launch date and program name but leaves `localizedName` unset.
ProcessSampler::RunningAppLookup LinuxWorkspace::runningAppLookup() const
{
    struct Lookup
    {
        std::mutex mutex;
        UserProcessScanner scanner;
        Lookup(const std::filesystem::path& root, uid_t uid)
            : scanner(root, uid)
        {
        }
    };
    auto lookup = std::make_shared<Lookup>(m_options.root, m_options.uid);
    std::weak_ptr<SharedIndex> shared = m_index;
    return [lookup, shared](std::int32_t pid) -> std::optional<ProcessSampler::RunningApp> {
        std::optional<UserProcessScanner::Process> process;
        {
            std::lock_guard lock(lookup->mutex);
            process = lookup->scanner.read(pid);
        }
        if (!process)
            return std::nullopt;
        ProcessSampler::RunningApp app;
        app.launchDate = process->launchDate;
        app.executableName = process->programName();
        if (const auto index = shared.lock()) {
            std::shared_ptr<const DesktopEntryIndex> entries;
            {
                // The lock covers only the pointer copy; the search then runs on an immutable
                // index without holding up index().
                std::lock_guard lock(index->mutex);
                entries = index->index;
            }
            if (entries)
                if (const auto* entry = entries->entryForProgram(process->programNames()))
                    app.localizedName = entry->name;
        }
        return app;
    };
}

} // namespace tavelin
