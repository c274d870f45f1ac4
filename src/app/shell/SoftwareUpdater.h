#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Expected.h"

namespace tavelin {

// One update offered by the feed.
struct UpdateItem
{
    std::string version;        // compared with the running version, dotted numbers
    std::string displayVersion; // shown to the user
    std::optional<std::string> downloadURL;
    std::uint64_t length = 0;   // the archive's size in bytes
    std::string signature;      // the archive's Ed25519 signature, raw bytes
    bool operator==(const UpdateItem&) const = default;
};

// Why an update was refused: a domain and a code, plus a description for the log.
struct UpdateRefusal
{
    std::string domain;
    int code = 0;
    std::string description;
    bool operator==(const UpdateRefusal&) const = default;
};

// The questions the updater asks its owner (UpdateController) before it installs and before it
// relaunches. Asked on the main queue.
class SoftwareUpdaterDelegate
{
public:
    virtual ~SoftwareUpdaterDelegate() = default;
    // Refuse with an error, or let the update proceed.
    [[nodiscard]] virtual Expected<void, UpdateRefusal> mayInstall(const UpdateItem& item) = 0;
    // True postpones the relaunch: the delegate keeps `relaunch` and runs it later, or never.
    virtual bool postponeRelaunch(std::function<void()> relaunch) = 0;
};

// Ends a subscription when destroyed.
class UpdaterSubscription
{
public:
    UpdaterSubscription() = default;
    explicit UpdaterSubscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    UpdaterSubscription(UpdaterSubscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr))
    {
    }
    UpdaterSubscription& operator=(UpdaterSubscription&& other) noexcept
    {
        reset();
        m_cancel = std::exchange(other.m_cancel, nullptr);
        return *this;
    }
    ~UpdaterSubscription() { reset(); }
    void reset()
    {
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }

private:
    std::function<void()> m_cancel;
};

// The software-update machinery behind UpdateController: checks a feed, downloads, verifies,
// installs and relaunches. Live: SignedFeedUpdater; tests: a fake. Created stopped; the owner
// subscribes, then starts it. Main queue only; observers get the current value at once and every
// change after it.
class SoftwareUpdater
{
public:
    virtual ~SoftwareUpdater() = default;
    virtual void startUpdater() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    // A check the user asked for; ignored while a check cannot start.
    virtual void checkForUpdates() = 0;
    [[nodiscard]] virtual UpdaterSubscription observeCanCheckForUpdates(std::function<void(bool)> observer) = 0;
    [[nodiscard]] virtual UpdaterSubscription observeAutomaticChecks(std::function<void(bool)> observer) = 0;
};

} // namespace tavelin
