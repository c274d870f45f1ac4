/*
 * Drives an updater through whole checks against a fake HTTP client, with real keys, real
 * signatures and a real tar archive. A check fetches the feed and its signature, picks a newer
 * version, fetches and verifies the archive, asks the delegate, and replaces the installation
 * before offering a relaunch. The tests look at the outcome, the installed files, the number of
 * requests and what is left in the temporary folder. The signing side and the comparison of
 * versions are tested at the end.
 */
#include "app/shell/SignedFeedUpdater.h"
#include "app/shell/UpdateFeedSigner.h"

#include "fakes/FakeHttpClient.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"
#include "platform/crypto/Ed25519.h"
#include "platform/encoding/Base64.h"
#include "platform/settings/MemoryPreferencesStore.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Outcome = SignedFeedUpdater::Outcome;

const std::string feedURL = "https://updates.example.com/tavelin/feed.json";
const std::string archiveURL = "https://updates.example.com/tavelin/Tavelin-1.1.0.tar.gz";

class RecordingDelegate final : public SoftwareUpdaterDelegate
{
public:
    // The item is noted before the answer is given, so refused ones are recorded too.
    Expected<void, UpdateRefusal> mayInstall(const UpdateItem& item) override
    {
        asked.push_back(item);
        if (refuse)
            return makeUnexpected(UpdateRefusal {"Tavelin.Updates", 1, "refused"});
        return {};
    }
    // Returning true takes the relaunch over: it happens only when the test calls the stored
    // function.
    bool postponeRelaunch(std::function<void()> relaunch) override
    {
        held = std::move(relaunch);
        return true;
    }

    bool refuse = false;
    std::vector<UpdateItem> asked;
    std::function<void()> held;
};

HttpResponse ok(std::string body)
{
    return {200, std::move(body)};
}

class SignedFeedUpdaterTest : public ::testing::Test
{
protected:
    // Leaves exactly three entries in the temporary folder: the installation, the release and its
    // archive. Later tests count three again to show that no staging folder remains.
    SignedFeedUpdaterTest()
    {
        temp.write("install/corvane", "old program");
        temp.write("release/corvane", "new program");
        temp.write("release/Info.json", "{}");
        SubprocessRunner tar;
        const auto made = tar.run({"/usr/bin/tar", "-czf", (temp / "release.tar.gz").string(), "-C",
                                   (temp / "release").string(), "."},
                                  std::chrono::seconds(30), 4096);
        EXPECT_TRUE(made && made->exitStatus == 0);
        archive = TempFolder::read(temp / "release.tar.gz");
        updater = makeUpdater(*Ed25519::publicKeyFromPem(key));
    }

    // The address and the bytes are independent, so a test can offer one archive while the length
    // and signature belong to another.
    std::string item(const std::string& version, const std::string& url, const std::string& bytes) const
    {
        return R"({"version":")" + version + R"(","displayVersion":")" + version + R"(","url":")" + url
               + R"(","length":)" + std::to_string(bytes.size()) + R"(,"signature":")"
               + Base64::encode(*Ed25519::sign(key, bytes)) + R"("})";
    }

    // Serves a feed offering `feedItems`, signed unless told otherwise, and the archive.
    void serve(const std::string& feedItems, bool signFeed = true)
    {
        const std::string feed = R"({"items":[)" + feedItems + "]}";
        http.responses[feedURL] = ok(feed);
        // The line break after the signature is deliberate; the updater has to accept it. With
        // signFeed false nothing is stored here, and a signature from an earlier call would stay
        // in place.
        if (signFeed)
            http.responses[feedURL + ".sig"] = ok(Base64::encode(*Ed25519::sign(key, feed)) + "\n");
        http.responses[archiveURL] = ok(archive);
    }

    std::unique_ptr<SignedFeedUpdater> makeUpdater(const std::string& publicKey)
    {
        SignedFeedUpdater::Options options;
        options.feedURL = *Url::parse(feedURL);
        options.publicKey = publicKey;
        options.currentVersion = "1.0.0";
        options.installation = temp / "install";
        return std::make_unique<SignedFeedUpdater>(
            options, delegate,
            SignedFeedUpdater::Services {http, runner, defaults, queue, queue.clock(), [this] { ++relaunches; }});
    }

    // Needs startUpdater() to have been called. Being able to check again is the sign that a check
    // has ended, so the outcome is read only after that.
    Outcome checkNow()
    {
        updater->checkForUpdates();
        // Archives are checked and unpacked on the updater's own queue, which posts back.
        EXPECT_TRUE(queue.runUntil([&] { return updater->canCheckForUpdates(); }));
        return updater->lastOutcome();
    }

    std::string installed() const { return TempFolder::read(temp / "install/corvane"); }

    // The order matters: the archive is signed with the key, and the client is built on the queue.
    // The updater comes last and is therefore destroyed first, while the things it was given still
    // exist.
    TempFolder temp;
    std::string key = Ed25519::generatePrivateKeyPem().value_or("");
    std::string archive;
    ManualMainQueue queue;
    FakeHttpClient http {queue};
    SubprocessRunner runner;
    MemoryPreferencesStore defaults;
    RecordingDelegate delegate;
    int relaunches = 0;
    std::unique_ptr<SignedFeedUpdater> updater;
};

TEST_F(SignedFeedUpdaterTest, InstallsAVerifiedUpdateAndLetsTheDelegateHoldTheRelaunch)
{
    // Signed the way the maker's tool signs a release.
    const auto signedFeed = UpdateFeedSigner::sign(
        key, {{"1.1.0", "1.1.0", archiveURL, archive}, {"0.9.0", "0.9.0", archiveURL, "older"}});
    // The feed also offers 0.9.0, older than the running 1.0.0, so the updater has to choose
    // between entries.
    ASSERT_TRUE(signedFeed) << signedFeed.error();
    http.responses[feedURL] = ok(signedFeed->feed);
    http.responses[feedURL + ".sig"] = ok(signedFeed->signature);
    http.responses[archiveURL] = ok(archive);
    std::vector<bool> canCheck;
    auto subscription = updater->observeCanCheckForUpdates([&](bool value) { canCheck.push_back(value); });
    // Turned off before the start, so that no automatic check adds requests to those counted at
    // the end.
    updater->setAutomaticallyChecksForUpdates(false);
    updater->startUpdater();
    queue.runUntilIdle();

    EXPECT_EQ(checkNow(), Outcome::installed) << updater->lastMessage();
    EXPECT_EQ(installed(), "new program");
    EXPECT_EQ(TempFolder::read(temp / "install/Info.json"), "{}");
    ASSERT_EQ(delegate.asked.size(), 1u);
    EXPECT_EQ(delegate.asked[0].version, "1.1.0");
    // The relaunch waits for the delegate; nothing of the staging is left beside the installation.
    EXPECT_EQ(relaunches, 0);
    // The new program is already in place at this point; only the restart is still held back.
    ASSERT_TRUE(delegate.held);
    delegate.held();
    EXPECT_EQ(relaunches, 1);
    std::vector<std::string> siblings;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
        siblings.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(siblings.begin(), siblings.end());
    EXPECT_EQ(siblings, (std::vector<std::string> {"install", "release", "release.tar.gz"}));
    // Not ready before the start, ready after it, busy during the check and ready again.
    EXPECT_EQ(canCheck, (std::vector<bool> {false, true, false, true}));
    // One request each for the feed, its signature and the archive.
    EXPECT_EQ(http.requests.size(), 3u);
}

TEST_F(SignedFeedUpdaterTest, RefusesAnythingUnsignedOrTamperedAndChangesNothing)
{
    std::string flippedArchive = archive;
    // One bit changes and the length stays the same, so only the signature can tell the two
    // archives apart.
    flippedArchive[flippedArchive.size() / 2] ^= 0x01;
    const struct
    {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"unsigned feed", [&] { serve(item("1.1.0", archiveURL, archive), false); }},
        {"flipped byte in the feed",
         [&] {
             serve(item("1.1.0", archiveURL, archive));
             // Overwrites the closing brace after the feed was signed, so the signature no longer
             // fits.
             http.responses[feedURL]->body.back() = ' ';
         }},
        {"flipped byte in the archive",
         [&] {
             serve(item("1.1.0", archiveURL, archive));
             http.responses[archiveURL] = ok(flippedArchive);
         }},
        {"archive signed for other bytes", [&] { serve(item("1.1.0", archiveURL, flippedArchive)); }},
        {"plain http archive", [&] { serve(item("1.1.0", "http://updates.example.com/a.tar.gz", archive)); }},
        {"archive address with credentials",
         [&] { serve(item("1.1.0", "https://me:pw@updates.example.com/a.tar.gz", archive)); }},
        {"delegate refuses",
         [&] {
             serve(item("1.1.0", archiveURL, archive));
             delegate.refuse = true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a case serves only what it arranges and cannot borrow a signature from
        // the one before.
        http.responses.clear();
        delegate.refuse = false;
        c.arrange();
        updater->startUpdater();
        EXPECT_EQ(checkNow(), Outcome::refused) << updater->lastMessage();
        // Whatever the reason for refusing, the old program stays, nothing is relaunched or held,
        // and no staging is left behind.
        EXPECT_EQ(installed(), "old program");
        EXPECT_EQ(relaunches, 0);
        EXPECT_FALSE(delegate.held);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 3);
    }
}

TEST_F(SignedFeedUpdaterTest, AnotherKeyRefusesTheFeed)
{
    serve(item("1.1.0", archiveURL, archive));
    // The feed stays signed with the fixture's key, while this updater expects the public half of
    // a newly made one.
    updater = makeUpdater(*Ed25519::publicKeyFromPem(*Ed25519::generatePrivateKeyPem()));
    updater->startUpdater();
    EXPECT_EQ(checkNow(), Outcome::refused);
    // The two requests are the feed and its signature.
    EXPECT_EQ(http.requests.size(), 2u) << "the archive is never fetched";
}

TEST_F(SignedFeedUpdaterTest, UpToDateOrBrokenArchiveLeaveTheInstallation)
{
    updater->startUpdater();
    // The offered version equals the running one, which is not newer.
    serve(item("1.0.0", archiveURL, archive));
    EXPECT_EQ(checkNow(), Outcome::upToDate);

    // Signed, but not an archive of a program: unpacking or the program check fails.
    const std::string notAnArchive = "signed but not a tar file";
    // The signature does fit these bytes, so the check gets past it and breaks at unpacking. That
    // is reported as failed, not as refused.
    serve(item("1.1.0", archiveURL, notAnArchive));
    http.responses[archiveURL] = ok(notAnArchive);
    EXPECT_EQ(checkNow(), Outcome::failed);
    EXPECT_EQ(installed(), "old program");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 3);
}

TEST_F(SignedFeedUpdaterTest, ChecksAutomaticallyOncePerDay)
{
    serve(item("1.0.0", archiveURL, archive));
    updater->startUpdater();
    queue.runUntilIdle();
    EXPECT_EQ(http.requests.size(), 2u) << "a first check at start";
    // A check that finds nothing new costs two requests. After 23 hours the count is still 2, and
    // the hour that completes the day brings it to 4.
    queue.advanceBy(std::chrono::hours(23));
    EXPECT_EQ(http.requests.size(), 2u);
    queue.advanceBy(std::chrono::hours(1));
    EXPECT_EQ(http.requests.size(), 4u);

    updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    // Two more days would have been due for further checks, so the unchanged 4 shows that the
    // timer no longer leads to any.
    queue.advanceBy(std::chrono::hours(48));
    EXPECT_EQ(http.requests.size(), 4u);
}

TEST_F(SignedFeedUpdaterTest, FactoryNeedsTheFeedAndA32ByteKey)
{
    auto make = SignedFeedUpdater::factory("1.0.0", temp / "install",
                                           {http, runner, defaults, queue, queue.clock(), [] {}});
    AppConfiguration config;
    config.feedURL = Url::parse(feedURL);
    // A feed address without a public key gives no updater, and the last check below shows the
    // same for a key without an address.
    EXPECT_EQ(make(config, delegate), nullptr);
    // The configuration holds the raw key as Base64 text, not as PEM.
    config.updatePublicKey = Base64::encode(*Ed25519::publicKeyFromPem(key));
    EXPECT_NE(make(config, delegate), nullptr);
    config.feedURL.reset();
    EXPECT_EQ(make(config, delegate), nullptr);
}

TEST(UpdateFeedSignerTest, RefusesWhatTheApplicationWouldRefuse)
{
    const std::string pem = *Ed25519::generatePrivateKeyPem();
    // A text that is no key, a plain http address and an empty version are refused in turn. An
    // empty display version is accepted, as the last line shows.
    EXPECT_FALSE(UpdateFeedSigner::sign("not a key", {{"1.1", "", archiveURL, "a"}}));
    EXPECT_FALSE(UpdateFeedSigner::sign(pem, {{"1.1", "", "http://updates.example.com/a", "a"}}));
    EXPECT_FALSE(UpdateFeedSigner::sign(pem, {{"", "", archiveURL, "a"}}));
    EXPECT_TRUE(UpdateFeedSigner::sign(pem, {{"1.1", "", archiveURL, "a"}}));
}

TEST(SignedFeedUpdaterVersionTest, ComparesDottedVersions)
{
    // Parts are compared as numbers, so 1.10.0 is above 1.9.0 and 2 is below 10, where plain text
    // order would say the opposite. A missing part counts as zero, which makes 1.0 equal to 1.0.0.
    // Letters still decide between 1.0b and 1.0a.
    const struct
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.10.0", "1.9.0", 1}, {"1.0", "1.0.0", 0}, {"2", "10", -1}, {"1.0.1", "1.0", 1}, {"1.0b", "1.0a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(SignedFeedUpdater::compareVersions(c.a, c.b), c.order);
        // Swapping the two versions must turn the sign around, and equal ones stay at 0.
        EXPECT_EQ(SignedFeedUpdater::compareVersions(c.b, c.a), -c.order);
    }
    // An entry with nothing but a version is passed over even though 2 is newer than 1, and a feed
    // that is a bare array yields no item.
    EXPECT_FALSE(SignedFeedUpdater::newestItem("{\"items\":[{\"version\":\"2\"}]}", "1"));
    EXPECT_FALSE(SignedFeedUpdater::newestItem("[]", "1"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
