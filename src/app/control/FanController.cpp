/*
 * Builds and tears down the controller and answers its simplest reads. Construction stores the
 * collaborators, creates substitutes for a missing notification service or history store, and
 * loads the saved state before it applies a reading. Only a hardware run then starts the timer,
 * helper check and sleep handling. The live accessors register the display revision and then
 * return plain fields, so a view is tied to one revision rather than to each field. Deferred work
 * goes through whileAlive(), which lets a task outlast the controller harmlessly.
 */
#include "app/control/FanController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/automation/AppActivityMonitor.h"
#include "app/automation/GlobalShortcutRegistrar.h"
#include "app/automation/LiveNotificationDeliverer.h"
#include "app/control/HardwarePolling.h"
#include "app/control/HelperTransport.h"
#include "app/control/SleepWakeSource.h"
#include "app/shell/CSVLogger.h"
#include "app/shell/HistoryStore.h"
#include "platform/Log.h"

namespace tavelin {

namespace {

// The rule belongs to AppConfiguration, so a temporary one carrying just the channel is asked
// instead of repeating the list of channels here.
bool allowsLoginRegistration(AppConfiguration::Channel channel)
{
    AppConfiguration configuration;
    configuration.channel = channel;
    return configuration.allowsLoginRegistration();
}

} // namespace

FanController::FanController(Dependencies dependencies, Options options)
    : m_defaults(dependencies.defaults)
    , m_helperTransport(dependencies.helper)
    , m_mainQueue(dependencies.mainQueue)
    , m_clock(dependencies.clock)
    , m_calendar(std::move(dependencies.calendar))
    , m_customPoller(dependencies.poller)
    , m_makeDefaultPoller(std::move(dependencies.makeDefaultPoller))
    , m_shutdownCauseLoader(dependencies.shutdownCauseLoader)
    , m_notifications(dependencies.notifications)
    , m_sleepWake(dependencies.sleepWake)
    , m_systemRoot(std::move(dependencies.systemRoot))
    , m_runsHardware(options.runsHardware)
    , m_startedAt(dependencies.clock.wallNow())
    , m_historyStore(dependencies.historyStore)
    , m_channel(dependencies.channel)
    , m_allowsLoginRegistration(allowsLoginRegistration(dependencies.channel))
    , m_bundleInfo(std::move(dependencies.bundleInfo))
    , m_launchRecordFile(std::move(dependencies.launchRecordFile))
    , m_keyboardLayout(std::move(dependencies.keyboardLayout))
    , m_loginItems(dependencies.loginItems)
    , m_shell(dependencies.shell)
{
    m_live.lastUpdate = m_clock.wallNow();
    m_presets.allToken = m_presets.customPresets.subscribe([this] { m_presets.all.reset(); });
    // Becomes a time offset: a grace that is not a sane number of seconds counts as none.
    m_helper.wakeGrace = std::isfinite(options.wakeGrace) ? std::clamp(options.wakeGrace, 0.0, 86400.0) : 0.0;
    // NaN and infinity become 0, which turns pinging off; -5 also becomes 0, and 7200 is cut to
    // 3600.
    m_helper.pingInterval =
        std::isfinite(options.helperPingInterval) ? std::clamp(options.helperPingInterval, 0.0, 3600.0) : 0.0;
    m_csvLogger = std::make_unique<CSVLogger>(m_clock.wallNow(), m_clock, m_calendar);
    if (!m_notifications) {
        // Without a notification service nothing is asked or shown: a deliverer that is not
        // running from the installed application never uses its center.
        m_ownNotifications = std::make_unique<LiveNotificationDeliverer>(nullptr, m_mainQueue, false);
        m_notifications = m_ownNotifications.get();
    }
    // Stays false when a store was passed in, and becomes true only for a hardware run outside the
    // test channel that was given a file path.
    bool loadsHistoryFile = false;
    if (!m_historyStore) {
        std::optional<std::filesystem::path> file;
        if (m_runsHardware && m_channel != AppConfiguration::Channel::test)
            file = dependencies.historyFile;
        loadsHistoryFile = file.has_value();
        m_ownHistoryStore = std::make_unique<HistoryStore>(file, !loadsHistoryFile, m_mainQueue);
        m_historyStore = m_ownHistoryStore.get();
    }

    // Settings have to be loaded before the first hardware read below, which asks showAllSensors
    // which sensors to include.
    openLaunchJournal();
    loadSettings();
    connectCollaboratorStatus(loadsHistoryFile);
    restoreSavedProfile();

    if (options.initialReading)
        applyReading(std::move(*options.initialReading));

    setUpShortcuts(std::move(dependencies.hotKeyBackend), dependencies.makeLiveHotKeyBackend);

    if (m_runsHardware) {
        startAppMonitor(std::move(dependencies.workspace));
        updateGPUSamplingFrequency();
        if (auto* source = poller())
            applyReading(source->initialRead(m_settings.showAllSensors.peek()));
        // The reason inside an unsupported state can be of any length; snprintf cuts the line to
        // fit the buffer instead of overrunning it.
        char line[160];
        std::snprintf(line, sizeof line, "Hardware: %zu fan(s), %zu sensor(s), control %s", m_live.fans.size(),
                      m_live.sensors.size(), controlSupportName(m_display.controlSupport.peek()).c_str());
        Log::info(LogCategory::lifecycle, line);
        startTimer();
        checkHelper();
        scheduleSteadyMark();
    }

    // This test relies on startAppMonitor() having run above; without a monitor there is no list
    // to wait for and nothing is deferred.
    if (options.readsRunningAppsOnceDisplayed && m_appMonitor) {
        m_launch.runningAppsDeferred = true;
        m_mainQueue.postAfter(runningAppsDeferralLimit, whileAlive([this] { endRunningAppsDeferral(); }));
    }

    // Posted rather than called, so the first restore runs after the constructor has returned.
    if (options.startsAutomatically)
        postIfAlive([this] { resolveInitialModes(); });

    if (m_runsHardware && m_sleepWake) {
        // Sleep is handled inside the notice, so the synchronous hand-back finishes before the
        // handler returns. Wake is checked for a living controller twice: when the notice arrives
        // and again when the posted task runs.
        m_sleepWake->setHandlers({
            whileAlive([this] { willSleep(); }),
            whileAlive([this] {
                // Wake work runs as its own task, after the notice has been delivered.
                postIfAlive([this] {
                    didWake();
                    reapplyAll();
                });
            }),
        });
    }
}

FanController::~FanController()
{
    // The source, like the shared keyboard layout below, can outlive the controller, so its
    // handlers are removed here.
    if (m_runsHardware && m_sleepWake)
        m_sleepWake->setHandlers({});
    if (m_tick.timer)
        m_mainQueue.cancel(*m_tick.timer);
    if (m_keyboardLayout)
        m_keyboardLayout->setLayoutChangeHandler({});
}

void FanController::postIfAlive(std::function<void()> task)
{
    // The weak reference is taken now but tested when the task runs, so destruction in between
    // turns the task into a no-op.
    m_mainQueue.post(whileAlive(std::move(task)));
}

const std::vector<Fan>& FanController::liveFans() const
{
    // The value is discarded: the read itself subscribes the current observation scope, which
    // would otherwise not be redrawn after a new reading. The other live accessors do the same.
    m_display.displayRevision.get();
    return m_live.fans;
}

const std::vector<Sensor>& FanController::liveSensors() const
{
    m_display.displayRevision.get();
    return m_live.sensors;
}

const SystemSnapshot& FanController::liveStats() const
{
    m_display.displayRevision.get();
    return m_live.stats;
}

const std::vector<ProcessSample>& FanController::liveTopProcesses() const
{
    m_display.displayRevision.get();
    return m_live.topProcesses;
}

double FanController::liveEnergyWh() const
{
    m_display.displayRevision.get();
    return m_live.energyWh;
}

WallTime FanController::liveLastUpdate() const
{
    m_display.displayRevision.get();
    return m_live.lastUpdate;
}

const Fan* FanController::liveFan(FanId fan) const
{
    // Unlike the accessors above, this registers no observation. The pointer refers into the live
    // vector, so it must not be kept across a reading; an unknown fan gives null.
    for (const auto& live : m_live.fans)
        if (live.id == fan)
            return &live;
    return nullptr;
}

const FanMode& FanController::modeOf(FanId fan) const
{
    // Static, so that a fan without an entry still gets a reference that outlives the call.
    static const FanMode automatic;
    const auto& modes = m_modes.peek();
    const auto found = modes.find(fan);
    return found != modes.end() ? found->second : automatic;
}

std::string_view helperStateName(const HelperState& state)
{
    // Names are looked up by variant index, so their order must match the alternatives of
    // HelperState: index 4 gives "connected". A new alternative needs its name at the same
    // position.
    static constexpr std::string_view names[] = {"checking",  "notInstalled", "outdated", "notRunning",
                                                 "connected", "unauthorized", "error"};
    return names[state.index()];
}

std::string controlSupportName(const FanControlSupport& support)
{
    if (const auto* unsupported = std::get_if<FanControlSupport::Unsupported>(&support.value))
        return "unsupported(reason: " + unsupported->reason + ")";
    return support.isModeKeys() ? "modeKeys" : "noFans";
}

} // namespace tavelin
