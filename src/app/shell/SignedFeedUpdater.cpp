/*
 * Checks a signed feed for a newer version and puts that version in place of the installation. A
 * check is a chain of callbacks: feed, signature, choice of item, archive download, then verifying
 * and unpacking on the install queue and a return to the main queue. m_busy is set when the chain
 * starts and cleared by finish, where its endings meet, so checks do not overlap. The feed is
 * parsed only after its signature verifies, and an archive is unpacked only after its own does.
 * Until startUpdater has run, requests to check are ignored.
 */
#include "app/shell/SignedFeedUpdater.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "app/shell/UpdatePolicy.h"
#include "platform/Log.h"
#include "platform/crypto/Ed25519.h"
#include "platform/encoding/Base64.h"
#include "platform/files/FileIO.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

constexpr std::size_t maxFeedBytes = 1024 * 1024;
// Ample for one Base64 signature: the 64 bytes of an Ed25519 signature take 88 characters.
constexpr std::size_t maxSignatureTextBytes = 4096;
constexpr std::chrono::minutes archiveTimeout {10};
constexpr std::chrono::minutes unpackTimeout {2};

// Requires https, a host, and neither a user nor a password in the address.
bool isSafeAddress(const Url& url)
{
    return url.scheme == "https" && !url.user && !url.password && url.host;
}

// Strips the end only; leading white space stays.
std::string trimmed(std::string text)
{
    while (!text.empty() && std::string_view(" \t\r\n").find(text.back()) != std::string_view::npos)
        text.pop_back();
    return text;
}

// Accepts only text that is a decimal number from end to end. "12" gives 12; "12b", "-1", an empty
// text and a value beyond 64 bits give none.
std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> splitDots(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        // For the last part dot is npos, and the huge count that results is cut by substr to what
        // remains.
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

} // namespace

// Wraps a callback so that it does nothing once this object, and m_alive with it, is gone. It
// tests for life but does not prolong it, so the wrapped call must run on the queue where the
// object is destroyed. The lambda is mutable so that a callback can move out what it captured.
template <class F>
auto SignedFeedUpdater::whileAlive(F f)
{
    return [alive = std::weak_ptr<bool>(m_alive), f = std::move(f)](auto&&... args) mutable {
        if (!alive.expired())
            f(std::forward<decltype(args)>(args)...);
    };
}

SignedFeedUpdater::SignedFeedUpdater(Options options, SoftwareUpdaterDelegate& delegate, Services services)
    : m_options(std::move(options))
    , m_delegate(delegate)
    , m_services(std::move(services))
{
}

SignedFeedUpdater::~SignedFeedUpdater()
{
    // The hourly task captures this without whileAlive, so it has to be cancelled here.
    if (m_timer)
        m_services.queue.cancel(*m_timer);
}

void SignedFeedUpdater::startUpdater()
{
    if (m_started)
        return;
    // Set before notify, because canCheckForUpdates depends on it and observers are to hear true.
    m_started = true;
    notify(m_canCheckObservers, canCheckForUpdates());
    // The hourly task only asks whether a check is due; checkInterval sets the real pace. A check
    // can therefore start up to about an hour after it falls due.
    m_timer = m_services.queue.scheduleRepeating(std::chrono::hours(1), [this] { automaticCheckIfDue(); });
    // The first check is posted, so it does not run inside this call.
    m_services.queue.post(whileAlive([this] { automaticCheckIfDue(); }));
}

bool SignedFeedUpdater::canCheckForUpdates() const
{
    return m_started && !m_busy;
}

// On unless a stored value says otherwise, so the key's presence is tested before its value.
bool SignedFeedUpdater::automaticallyChecksForUpdates() const
{
    const auto stored = m_services.defaults.objectForKey(automaticChecksKey);
    return !stored || m_services.defaults.boolForKey(automaticChecksKey);
}

void SignedFeedUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    // Compared with the effective value: enabling when nothing is stored writes nothing and
    // notifies nobody, because the default is already on.
    if (enabled == automaticallyChecksForUpdates())
        return;
    m_services.defaults.set(PreferenceValue(enabled), automaticChecksKey);
    notify(m_automaticObservers, enabled);
}

// A check on request skips the interval and the automatic setting, but not the started and busy
// tests.
void SignedFeedUpdater::checkForUpdates()
{
    if (canCheckForUpdates())
        check();
}

UpdaterSubscription SignedFeedUpdater::observeCanCheckForUpdates(std::function<void(bool)> observer)
{
    return observe(m_canCheckObservers, std::move(observer), canCheckForUpdates());
}

UpdaterSubscription SignedFeedUpdater::observeAutomaticChecks(std::function<void(bool)> observer)
{
    return observe(m_automaticObservers, std::move(observer), automaticallyChecksForUpdates());
}

// The observer hears the current value before it is stored, so that first call happens while it is
// not yet in the map. The subscription's callback refers to a map inside this object, hence
// whileAlive: ending a subscription after the updater has gone does nothing.
UpdaterSubscription SignedFeedUpdater::observe(Observers& observers, std::function<void(bool)> observer, bool current)
{
    const std::uint64_t id = m_nextObserver++;
    observer(current);
    observers.emplace(id, std::move(observer));
    return UpdaterSubscription(whileAlive([&observers, id] { observers.erase(id); }));
}

void SignedFeedUpdater::notify(const Observers& observers, bool value)
{
    // Copied: an observer may end its own subscription.
    const Observers current = observers;
    // An observer removed during this round can still be called once more, since the loop runs
    // over the copy.
    for (const auto& [id, observer] : current)
        observer(value);
}

void SignedFeedUpdater::automaticCheckIfDue()
{
    if (!canCheckForUpdates() || !automaticallyChecksForUpdates())
        return;
    const auto last = m_services.defaults.objectForKey(lastCheckKey);
    const WallTime now = m_services.clock.wallNow();
    // A missing value, or one that is not a date, counts as no earlier check, so a check is due.
    if (last && std::holds_alternative<WallTime>(*last)) {
        const WallTime lastCheck = std::get<WallTime>(*last);
        // A last check dated in the future means the clock was set back: check rather than wait.
        if (lastCheck <= now && now - lastCheck < checkInterval)
            return;
    }
    check();
}

// Notifies only when the answer of canCheckForUpdates really changes, not whenever m_busy is set.
void SignedFeedUpdater::setBusy(bool busy)
{
    const bool before = canCheckForUpdates();
    m_busy = busy;
    if (before != canCheckForUpdates())
        notify(m_canCheckObservers, canCheckForUpdates());
}

void SignedFeedUpdater::check()
{
    // Taken before any request goes out, so a second check is turned away until finish releases
    // it.
    setBusy(true);
    // Stored at the start, whatever the outcome: after a failed check the automatic one waits out
    // the full interval as well.
    m_services.defaults.set(PreferenceValue(m_services.clock.wallNow()), lastCheckKey);
    // The signature sits beside the feed: its address with ".sig" after the path.
    const auto sigURL = m_options.feedURL.withPathSuffix(".sig");
    if (!isSafeAddress(m_options.feedURL) || !sigURL) {
        finish(Outcome::refused, "The update feed's address is not a plain HTTPS address.");
        return;
    }
    HttpRequest request;
    request.url = m_options.feedURL;
    request.maxResponseBytes = maxFeedBytes;
    // sigURL is copied into the callback because the local is gone when the response arrives.
    m_services.http.send(request, whileAlive([this, sigURL = *sigURL](Expected<HttpResponse, HttpError> feed) {
        if (!feed || feed->status != 200) {
            finish(Outcome::failed, "The update feed could not be loaded: "
                                        + (feed ? "status " + std::to_string(feed->status) : feed.error().message));
            return;
        }
        HttpRequest signatureRequest;
        signatureRequest.url = sigURL;
        signatureRequest.maxResponseBytes = maxSignatureTextBytes;
        m_services.http.send(signatureRequest, whileAlive([this, body = std::move(feed->body)](
                                                     Expected<HttpResponse, HttpError> signature) mutable {
                        // An absent signature is a refusal, whereas a feed that does not load is
                        // an ordinary failure.
                        if (!signature || signature->status != 200) {
                            finish(Outcome::refused, "The update feed carries no signature.");
                            return;
                        }
                        onFeed(std::move(body), std::move(signature->body));
                    }));
    }));
}

void SignedFeedUpdater::onFeed(std::string feed, std::string signatureText)
{
    // A signature file often ends in a newline, which is removed before decoding.
    const auto signature = Base64::decode(trimmed(std::move(signatureText)));
    // The signature covers the feed's bytes exactly as received, so the feed must not be altered
    // or re-encoded before this point.
    if (!signature || !Ed25519::verify(m_options.publicKey, feed, *signature)) {
        finish(Outcome::refused, "The update feed's signature is not valid.");
        return;
    }
    // There are two levels to unwrap: the outer one holds an error for an unreadable feed, the
    // inner one is empty when no item is newer than the current version.
    auto newest = newestItem(feed, m_options.currentVersion);
    if (!newest) {
        finish(Outcome::failed, "The update feed could not be read: " + newest.error());
        return;
    }
    if (!*newest) {
        finish(Outcome::upToDate, "Tavelin " + m_options.currentVersion + " is up to date.");
        return;
    }
    const UpdateItem item = std::move(**newest);
    if (!UpdatePolicy::permits(item.displayVersion, item.downloadURL)) {
        finish(Outcome::refused, "The update " + item.displayVersion + " does not come from a plain HTTPS address.");
        return;
    }
    // The delegate can veto the item before anything is downloaded, and its description becomes
    // the message.
    if (auto allowed = m_delegate.mayInstall(item); !allowed) {
        finish(Outcome::refused, allowed.error().description);
        return;
    }
    if (item.length == 0 || item.length > m_options.maxArchiveBytes) {
        finish(Outcome::refused, "The update " + item.displayVersion + " has an unusable size.");
        return;
    }
    HttpRequest request;
    // Both dereferences rely on UpdatePolicy::permits having refused a missing or unparsable
    // address above.
    request.url = *Url::parse(*item.downloadURL);
    request.timeout = archiveTimeout;
    // The response is capped at the length the feed declares, which was just held to
    // maxArchiveBytes.
    request.maxResponseBytes = static_cast<std::size_t>(item.length);
    m_services.http.send(request, whileAlive([this, item](Expected<HttpResponse, HttpError> archive) {
        if (!archive || archive->status != 200) {
            finish(Outcome::failed, "The update could not be downloaded: "
                                        + (archive ? "status " + std::to_string(archive->status)
                                                   : archive.error().message));
            return;
        }
        onArchive(item, std::move(archive->body));
    }));
}

void SignedFeedUpdater::onArchive(const UpdateItem& item, std::string archive)
{
    // Verifying a large archive and unpacking it take a while: off the main queue, so the windows
    // stay responsive. The task holds copies only; the queue is joined before this object goes.
    m_installQueue.async([this, item, archive = std::move(archive), options = m_options, &runner = m_services.runner] {
        // Stays empty both on success and for an archive that does not verify; the separate
        // genuine flag tells the two apart.
        std::optional<std::string> failure;
        // The size is compared first, so an archive of the wrong length is rejected without the
        // cost of verifying it.
        const bool genuine = archive.size() == item.length && Ed25519::verify(options.publicKey, archive, item.signature);
        if (genuine) {
            if (auto installed = install(options, runner, archive); !installed)
                failure = installed.error();
        }
        // finish and the delegate are called back on the main queue, and only if the updater still
        // exists.
        m_services.queue.post(whileAlive([this, item, genuine, failure] {
            if (!genuine) {
                finish(Outcome::refused, "The update " + item.displayVersion + " does not carry a valid signature.");
                return;
            }
            if (failure) {
                finish(Outcome::failed, *failure);
                return;
            }
            // The outcome is recorded and logged before the relaunch, which may end this process.
            // A delegate that returns true takes over the relaunch and calls the function itself
            // when it is ready.
            finish(Outcome::installed, "Tavelin " + item.displayVersion + " was installed.");
            if (!m_delegate.postponeRelaunch(m_services.relaunch))
                m_services.relaunch();
        }));
    });
}

Expected<void, std::string> SignedFeedUpdater::install(const Options& options,
                                                       CommandRunner& runner,
                                                       const std::string& archive)
{
    namespace fs = std::filesystem;
    const fs::path installation = options.installation;
    // Beside the installation, so the final exchange is a rename within one file system.
    std::string pattern =
        (installation.parent_path() / ("." + installation.filename().string() + ".update-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return makeUnexpected("No staging folder could be made beside " + installation.string() + ".");
    // mkdtemp has filled in the X's in place, so pattern now names the real folder: for "/opt/app"
    // something like "/opt/.app.update-a1B2c3".
    const fs::path staging = pattern;
    const fs::path root = staging / "root";
    const fs::path archiveFile = staging / "update.tar.gz";
    // Every failure after the folder exists goes through here, so no staging folder is knowingly
    // left behind. An error in the removal is ignored in favour of the original message.
    auto fail = [&](const std::string& message) -> Expected<void, std::string> {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return makeUnexpected(message);
    };
    std::error_code error;
    fs::create_directory(root, error);
    if (error)
        return fail("The staging folder could not be prepared: " + error.message());
    if (auto written = writeFileAtomically(archiveFile, archive); !written)
        return fail("The update could not be stored: " + written.error().message);
    // Only root receives the unpacked files, so the archive beside it never becomes part of the
    // installation. With --no-same-owner the files belong to the user running tar, not to the
    // owners named in the archive.
    const auto unpacked = runner.run({options.tarProgram.string(), "-xzf", archiveFile.string(), "-C", root.string(),
                                      "--no-same-owner"},
                                     unpackTimeout, 64 * 1024);
    if (!unpacked || unpacked->exitStatus != 0)
        return fail("The update could not be unpacked.");
    fs::remove(archiveFile, error);
    struct stat program {};
    // lstat does not follow links, so a symbolic link in the place of the required entry is
    // refused, as a folder is.
    if (::lstat((root / options.requiredEntry).c_str(), &program) != 0 || !S_ISREG(program.st_mode))
        return fail("The update does not contain " + options.requiredEntry + ".");

    // The running program keeps its open files; the new one is in place, whole, for the relaunch.
    if (fs::exists(fs::symlink_status(installation))) {
        // The exchange needs both paths to exist and swaps them in one step, so the installation's
        // path is never empty. Afterwards root holds the previous installation. With nothing
        // installed yet, the plain rename below is used instead.
        if (::renameat2(AT_FDCWD, root.c_str(), AT_FDCWD, installation.c_str(), RENAME_EXCHANGE) != 0)
            return fail("The installation could not be replaced: " + std::string(std::strerror(errno)));
    } else if (::rename(root.c_str(), installation.c_str()) != 0) {
        return fail("The installation could not be made: " + std::string(std::strerror(errno)));
    }
    // After an exchange this also deletes the previous installation. The error is not examined,
    // because the new version is already in place.
    fs::remove_all(staging, error);
    return {};
}

// Ends a check. Outcome and message are set before setBusy, since that notifies observers, who may
// read them or start another check.
void SignedFeedUpdater::finish(Outcome outcome, std::string message)
{
    m_lastOutcome = outcome;
    m_lastMessage = std::move(message);
    if (outcome == Outcome::refused || outcome == Outcome::failed)
        Log::error(LogCategory::lifecycle, "Software update: " + m_lastMessage);
    else
        Log::notice(LogCategory::lifecycle, "Software update: " + m_lastMessage);
    setBusy(false);
}

std::function<std::unique_ptr<SoftwareUpdater>(const AppConfiguration&, SoftwareUpdaterDelegate&)>
SignedFeedUpdater::factory(std::string currentVersion, std::filesystem::path installation, Services services)
{
    // The returned function owns copies of everything it needs and hands a copy to each updater,
    // so it can be called more than once.
    return [currentVersion = std::move(currentVersion), installation = std::move(installation),
            services = std::move(services)](const AppConfiguration& configuration,
                                            SoftwareUpdaterDelegate& delegate) -> std::unique_ptr<SoftwareUpdater> {
        // UpdateController starts nothing without these; checked again so the factory stands alone.
        const auto key = configuration.updatePublicKey ? Base64::decode(*configuration.updatePublicKey) : std::nullopt;
        // A key that is missing, is not Base64 or has the wrong size gives no updater at all, not
        // one that would refuse each feed.
        if (!configuration.feedURL || !key || key->size() != Ed25519::publicKeyBytes)
            return nullptr;
        Options options;
        options.feedURL = *configuration.feedURL;
        options.publicKey = *key;
        options.currentVersion = currentVersion;
        options.installation = installation;
        return std::make_unique<SignedFeedUpdater>(options, delegate, services);
    };
}

// Returns -1, 0 or 1, comparing part by part. "1.10" is above "1.9" because 10 and 9 are compared
// as numbers.
int SignedFeedUpdater::compareVersions(const std::string& a, const std::string& b)
{
    const auto left = splitDots(a);
    const auto right = splitDots(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A missing part counts as "0", so "1.2" equals "1.2.0" and is below "1.2.1".
        const std::string l = i < left.size() ? left[i] : "0";
        const std::string r = i < right.size() ? right[i] : "0";
        const auto ln = number(l);
        const auto rn = number(r);
        // If either part is not a number, both are compared as text: "1.a" is below "1.b".
        const int order = ln && rn ? (*ln < *rn ? -1 : *ln > *rn ? 1 : 0) : l.compare(r);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

// Gives an error for a malformed feed and an empty optional when no item is above currentVersion.
// One malformed item fails the whole feed, even if another item could be used.
Expected<std::optional<UpdateItem>, std::string> SignedFeedUpdater::newestItem(std::string_view feed,
                                                                               const std::string& currentVersion)
{
    const auto document = json::parse(feed);
    if (!document || !document->is_object() || !document->contains("items") || !(*document)["items"].is_array())
        return makeUnexpected(std::string("no item list"));
    std::optional<UpdateItem> newest;
    for (const auto& entry : (*document)["items"]) {
        if (!entry.is_object())
            return makeUnexpected(std::string("an item is not an object"));
        UpdateItem item;
        const auto text = [&](const char* key) { return json::stringMember(entry, key); };
        const auto version = text("version");
        const auto signature = text("signature");
        const auto length = entry.find("length");
        // is_number_unsigned turns away a negative, fractional or quoted length, so the conversion
        // below keeps the value exactly.
        if (!version || version->empty() || !signature || length == entry.end() || !length->is_number_unsigned())
            return makeUnexpected(std::string("an item lacks its version, length or signature"));
        const auto signatureBytes = Base64::decode(*signature);
        if (!signatureBytes)
            return makeUnexpected(std::string("an item's signature is not Base64"));
        item.version = *version;
        item.displayVersion = text("displayVersion").value_or(*version);
        // May be empty here; the address is judged in onFeed, and only for the item chosen.
        item.downloadURL = text("url");
        item.length = length->get<std::uint64_t>();
        item.signature = *signatureBytes;
        // The order of the list does not matter, and the first of equal versions is kept. With
        // "1.9" current and items "1.10", "1.11" and "1.11.0", the first two are taken in turn and
        // the third, equal to "1.11", is passed over.
        if (compareVersions(item.version, currentVersion) > 0
            && (!newest || compareVersions(item.version, newest->version) > 0))
            newest = std::move(item);
    }
    return newest;
}

} // namespace tavelin
