/*
 * Keeps a snapshot of the running apps and of the frontmost app, and calls back after refreshing
 * it. start() takes the first snapshot without a callback and then registers an observer; each
 * notice posts a task to the main queue, which rebuilds the snapshot before it calls onChange.
 * userApps() does not read that snapshot: it asks the workspace anew and returns a filtered list
 * sorted by name.
 */
#include "app/automation/AppActivityMonitor.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tavelin {

AppActivityMonitor::AppActivityMonitor(std::shared_ptr<WorkspaceSource> workspace,
                                       MainQueue& mainQueue,
                                       std::function<void()> onChange)
    : m_workspace(std::move(workspace))
    , m_mainQueue(mainQueue)
    , m_onChange(std::move(onChange))
{
}

AppActivityMonitor::~AppActivityMonitor()
{
    stop();
}

void AppActivityMonitor::stop()
{
    // Emptying the list afterwards makes a second stop() harmless and lets start() register again.
    for (const auto token : m_observers)
        m_workspace->removeObserver(token);
    m_observers.clear();
}

// An app without a bundle identifier yields nothing; one without a localized name goes by its
// identifier.
std::optional<RunningAppInfo> AppActivityMonitor::makeInfo(const WorkspaceApplication& app)
{
    if (app.bundleIdentifier.empty())
        return std::nullopt;
    RunningAppInfo info;
    info.bundleID = app.bundleIdentifier;
    info.name = app.localizedName.value_or(app.bundleIdentifier);
    info.pid = app.processIdentifier;
    info.launchDate = app.launchDate;
    return info;
}

void AppActivityMonitor::refreshSnapshot()
{
    // When the workspace has no list to give, the previous one stays. The frontmost app is treated
    // differently: without an answer it is cleared.
    if (const auto applications = m_workspace->runningApplications()) {
        std::vector<RunningAppInfo> apps;
        apps.reserve(applications->size());
        for (const auto& app : *applications)
            if (auto info = makeInfo(app))
                apps.push_back(std::move(*info));
        m_runningApps = std::move(apps);
    }
    const auto frontmost = m_workspace->frontmostApplication();
    if (frontmost && !frontmost->bundleIdentifier.empty())
        m_frontmostBundleID = frontmost->bundleIdentifier;
    else
        m_frontmostBundleID.reset();
}

void AppActivityMonitor::start()
{
    // While an observer is registered, another start() does nothing, not even a refresh.
    if (!m_observers.empty())
        return;
    refreshSnapshot();
    // The token expires with the monitor, not on stop(), so a refresh already posted still runs
    // after stop().
    std::weak_ptr<int> alive = m_lifeToken;
    // Launch, termination and activation all lead to the same work, so one observer serves them.
    m_observers.push_back(m_workspace->addObserver([this, alive, mainQueue = &m_mainQueue](WorkspaceSource::Notice) {
        // Nothing of the monitor is touched here: a notice already on its way may outlive it.
        if (alive.expired())
            return;
        // The monitor may be destroyed between posting and running, so the task checks again. The
        // check covers the lines after it only if the monitor is destroyed on the thread that runs
        // the queue.
        mainQueue->post([this, alive] {
            if (alive.expired())
                return;
            refreshSnapshot();
            if (m_onChange)
                m_onChange();
        });
    }));
}

std::vector<RunningAppInfo> AppActivityMonitor::userApps() const
{
    const auto ownID = m_workspace->ownBundleIdentifier();
    std::vector<RunningAppInfo> apps;
    // Without a list from the workspace the result is empty, not the last known apps.
    for (const auto& app : m_workspace->runningApplications().value_or(std::vector<WorkspaceApplication>{})) {
        if (app.activationPolicy != ActivationPolicy::regular)
            continue;
        if (ownID && app.bundleIdentifier == *ownID)
            continue;
        if (auto info = makeInfo(app))
            apps.push_back(std::move(*info));
    }

    // The C/POSIX locale collates like ASCII (every capital before every small letter), which is
    // not what anyone means by sorting names: use the root collation there.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getName()) == "en_US_POSIX")
        locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // ICU warnings, such as a fallback to default collation data, count as success here.
    if (U_SUCCESS(status) && collator) {
        // Secondary strength: letter case does not count, accents do.
        collator->setStrength(icu::Collator::SECONDARY);
        // The stable sort leaves apps whose names compare equal in the workspace's order.
        std::stable_sort(apps.begin(), apps.end(), [&](const RunningAppInfo& a, const RunningAppInfo& b) {
            UErrorCode compareStatus = U_ZERO_ERROR;
            return collator->compareUTF8(a.name, b.name, compareStatus) == UCOL_LESS;
        });
    } else {
        // Without a collator, names are compared byte by byte in lower case, so "apple" comes
        // before "Banana". The bytes are taken as unsigned because std::tolower is undefined for
        // most negative values.
        std::stable_sort(apps.begin(), apps.end(), [](const RunningAppInfo& a, const RunningAppInfo& b) {
            return std::lexicographical_compare(
                a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
        });
    }
    return apps;
}

} // namespace tavelin
