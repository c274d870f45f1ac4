#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppConfiguration.h"
#include "app/shell/SoftwareUpdater.h"
#include "platform/http/HttpClient.h"
#include "platform/linux/CommandRunner.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialQueue.h"
#include "platform/settings/PreferencesStore.h"
#include "platform/url/Url.h"

namespace tavelin {

// The live updater: a signed JSON feed over HTTPS.
//   feed:      {"items": [{"version": "1.1.0", "displayVersion": "1.1.0",
//                          "url": "https://…/Tavelin-1.1.0.tar.gz", "length": <bytes>,
//                          "signature": "<Base64 Ed25519 signature of the archive>"}, …]}
//   signature: the feed's address with ".sig" after its path: the Base64 Ed25519 signature of the
//              feed's exact bytes.
// Both signatures are checked against the bundle's pinned public key, and the feed's before a byte
// of it is believed; an archive is checked whole, in memory, before anything is written or
// unpacked. A verified archive (a gzip'd tar of the installation folder's contents) is unpacked
// into a staging folder beside the installation, must hold the program, and then takes the
// installation's place in one atomic exchange. The relaunch goes through the delegate, which may
// hold it. Automatic checks run when the last one is 24 hours old, looked at every hour.
// Main queue only; archives are verified and unpacked on a serial queue of its own.
class SignedFeedUpdater final : public SoftwareUpdater
{
public:
    struct Options
    {
        Url feedURL;
        std::string publicKey; // 32 raw bytes
        std::string currentVersion;
        std::filesystem::path installation;
        std::string requiredEntry = "corvane";
        std::filesystem::path tarProgram = "/usr/bin/tar";
        std::uint64_t maxArchiveBytes = 256ULL * 1024 * 1024;
    };

    // What the updater works through; all of it outlives the updater.
    struct Services
    {
        HttpClient& http;
        CommandRunner& runner;
        PreferencesStore& defaults;
        MainQueue& queue;
        const Clock& clock;
        std::function<void()> relaunch;
    };

    enum class Outcome
    {
        none,
        upToDate,
        installed,
        refused, // a signature, an address or the delegate said no
        failed,  // network, disk or archive trouble
    };

    static constexpr const char* automaticChecksKey = "updates.automaticChecks";
    static constexpr const char* lastCheckKey = "updates.lastCheck";
    static constexpr std::chrono::hours checkInterval {24};

    SignedFeedUpdater(Options options, SoftwareUpdaterDelegate& delegate, Services services);
    ~SignedFeedUpdater() override;

    void startUpdater() override;
    bool canCheckForUpdates() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    void checkForUpdates() override;
    UpdaterSubscription observeCanCheckForUpdates(std::function<void(bool)> observer) override;
    UpdaterSubscription observeAutomaticChecks(std::function<void(bool)> observer) override;

    // The updater factory UpdateController takes, for the live application: options from the
    // configuration (feed, key) and the running version; the services must outlive the controller.
    static std::function<std::unique_ptr<SoftwareUpdater>(const AppConfiguration&, SoftwareUpdaterDelegate&)>
    factory(std::string currentVersion, std::filesystem::path installation, Services services);

    // How the last check ended, and why, for the log and tests.
    Outcome lastOutcome() const { return m_lastOutcome; }
    const std::string& lastMessage() const { return m_lastMessage; }

    // Negative, zero or positive as `a` is older than, equal to or newer than `b`: dotted parts
    // compared as numbers where both are numbers, else as text.
    static int compareVersions(const std::string& a, const std::string& b);
    // The newest item of a feed document newer than `currentVersion`; none when there is none.
    // Fails on a document that is not a feed.
    static Expected<std::optional<UpdateItem>, std::string> newestItem(std::string_view feed,
                                                                      const std::string& currentVersion);

private:
    using Observers = std::map<std::uint64_t, std::function<void(bool)>>;

    void check();
    void automaticCheckIfDue();
    void onFeed(std::string feed, std::string signatureText);
    void onArchive(const UpdateItem& item, std::string archive);
    // Unpacks a verified archive and puts it in the installation's place; on the install queue.
    static Expected<void, std::string> install(const Options& options, CommandRunner& runner, const std::string& archive);
    void finish(Outcome outcome, std::string message);
    void setBusy(bool busy);
    UpdaterSubscription observe(Observers& observers, std::function<void(bool)> observer, bool current);
    void notify(const Observers& observers, bool value);
    // Wraps a completion so that it does nothing once this updater is gone.
    template <class F>
    auto whileAlive(F f);

    Options m_options;
    SoftwareUpdaterDelegate& m_delegate;
    Services m_services;
    bool m_started = false;
    bool m_busy = false;
    std::optional<TimerId> m_timer;
    Observers m_canCheckObservers;
    Observers m_automaticObservers;
    std::uint64_t m_nextObserver = 1;
    Outcome m_lastOutcome = Outcome::none;
    std::string m_lastMessage;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Last, so it is joined first: its task may still post back through the members above.
    SerialQueue m_installQueue {"com.pellam.corvane.update"};
};

} // namespace tavelin
