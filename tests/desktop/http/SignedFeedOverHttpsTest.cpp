/*
 * Takes an update from signing to installation over TLS on loopback, using real openssl and tar
 * processes. The fixture makes a certificate, packs a release, signs a feed for it and serves all
 * three parts; check() then runs one updater against them and returns its outcome. The tests
 * compare that outcome with the installed file and the relaunch count. Tampering is done by
 * editing the server's answers between checks.
 */
#include "app/shell/SignedFeedUpdater.h"
#include "app/shell/UpdateFeedSigner.h"
#include "desktop/http/QtHttpClient.h"

#include "LoopbackHttpServer.h"
#include "desktop/TestApplication.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"
#include "platform/crypto/Ed25519.h"
#include "platform/settings/MemoryPreferencesStore.h"

#include <QSslCertificate>
#include <QSslKey>
#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {

namespace {

using Outcome = SignedFeedUpdater::Outcome;

class AllowingDelegate final : public SoftwareUpdaterDelegate
{
public:
    Expected<void, UpdateRefusal> mayInstall(const UpdateItem&) override { return {}; }
    bool postponeRelaunch(std::function<void()> relaunch) override
    {
        // Relaunches at once, so the fixture's counter has already gone up when the check ends.
        relaunch();
        return true;
    }
};

// The whole update path on loopback: a feed and archive signed by the maker's tool, served over
// TLS by a server whose self-signed certificate the client trusts, installed into a temporary
// installation.
class SignedFeedOverHttpsTest : public ::testing::Test
{
protected:
    SignedFeedOverHttpsTest()
    {
        // The key is left without a passphrase so that it can be loaded directly, and the
        // certificate names localhost because that is the host in the server's base URL.
        const auto made = runner.run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                      "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                                      "-addext", "subjectAltName=DNS:localhost", "-keyout",
                                      (temp / "tls.key").string(), "-out", (temp / "tls.crt").string()},
                                     std::chrono::seconds(30), 4096);
        EXPECT_TRUE(made && made->exitStatus == 0);
        certificate = QSslCertificate(QByteArray::fromStdString(TempFolder::read(temp / "tls.crt")));
        // The algorithm has to match the key openssl was asked to make.
        const QSslKey key(QByteArray::fromStdString(TempFolder::read(temp / "tls.key")), QSsl::Ec);
        server = std::make_unique<LoopbackHttpServer>(certificate, key);
        // A self-signed certificate has no issuer to vouch for it, so the client must be given it
        // explicitly.
        client.addTrustedCertificates({certificate});

        temp.write("install/corvane", "old program");
        temp.write("release/corvane", "new program");
        // Packing "." from within the release folder stores "./corvane", without a "release/"
        // prefix that would put the program one level too deep.
        const auto packed = runner.run({"/usr/bin/tar", "-czf", (temp / "release.tar.gz").string(), "-C",
                                        (temp / "release").string(), "."},
                                       std::chrono::seconds(30), 4096);
        EXPECT_TRUE(packed && packed->exitStatus == 0);
        archive = TempFolder::read(temp / "release.tar.gz");
        // The server must be up by now, because the signed feed contains the archive's URL and
        // with it the port chosen at listen time.
        const auto signedFeed = UpdateFeedSigner::sign(
            signingKey, {{"1.1.0", "1.1.0", server->base() + "/Tavelin-1.1.0.tar.gz", archive}});
        EXPECT_TRUE(signedFeed);
        server->answers["/feed.json"] = {200, QByteArray::fromStdString(signedFeed->feed), {}};
        server->answers["/feed.json.sig"] = {200, QByteArray::fromStdString(signedFeed->signature), {}};
        server->answers["/Tavelin-1.1.0.tar.gz"] = {200, QByteArray::fromStdString(archive), {}};
    }

    // Builds a new updater for each check, always claiming version 1.0.0, so the feed's 1.1.0 is
    // newer every time and no updater state carries over.
    Outcome check()
    {
        SignedFeedUpdater::Options options;
        options.feedURL = *Url::parse(server->base() + "/feed.json");
        options.publicKey = *Ed25519::publicKeyFromPem(signingKey);
        options.currentVersion = "1.0.0";
        options.installation = temp / "install";
        SignedFeedUpdater updater(options, delegate,
                                  {client, runner, defaults, queue, queue.clock(), [this] { ++relaunches; }});
        // Leaves the explicit check below as the only one.
        updater.setAutomaticallyChecksForUpdates(false);
        updater.startUpdater();
        updater.checkForUpdates();
        // Two loops have to move: waitFor turns Qt's for the network, and the lambda runs what the
        // updater posted to the manual queue. The check is over once another one is allowed.
        waitFor(
            [&] {
                queue.runUntilIdle();
                return updater.canCheckForUpdates();
            },
            20000);
        return updater.lastOutcome();
    }

    TempFolder temp;
    std::string signingKey = Ed25519::generatePrivateKeyPem().value_or("");
    std::string archive;
    QSslCertificate certificate;
    std::unique_ptr<LoopbackHttpServer> server;
    QtHttpClient client;
    SubprocessRunner runner;
    MemoryPreferencesStore defaults;
    ManualMainQueue queue;
    AllowingDelegate delegate;
    int relaunches = 0;
};

TEST_F(SignedFeedOverHttpsTest, GoodSignatureInstallsAndRelaunches)
{
    EXPECT_EQ(check(), Outcome::installed);
    EXPECT_EQ(TempFolder::read(temp / "install/corvane"), "new program");
    EXPECT_EQ(relaunches, 1);
}

TEST_F(SignedFeedOverHttpsTest, FlippedBytesOrADowngradeRedirectChangeNothing)
{
    QByteArray flipped = QByteArray::fromStdString(archive);
    // Flips a single bit in the middle byte, so the archive keeps its length and only its content
    // gives the change away.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    server->answers["/Tavelin-1.1.0.tar.gz"].body = flipped;
    EXPECT_EQ(check(), Outcome::refused);

    // Puts the good archive back, so the next refusal can only come from the edited feed, whose
    // signature no longer fits.
    server->answers["/Tavelin-1.1.0.tar.gz"].body = QByteArray::fromStdString(archive);
    server->answers["/feed.json"].body.replace("1.1.0", "1.1.1");
    EXPECT_EQ(check(), Outcome::refused);

    // The feed moved to plain http: the redirect is not followed.
    server->answers["/feed.json"] = {302, "", {{"Location", "http://127.0.0.1:1/feed.json"}}};
    // Failed, not refused: no feed arrived that could be judged.
    EXPECT_EQ(check(), Outcome::failed);

    EXPECT_EQ(TempFolder::read(temp / "install/corvane"), "old program");
    EXPECT_EQ(relaunches, 0);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
