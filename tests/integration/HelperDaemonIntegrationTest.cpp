// corvane-helper as a real process between real peers: smcsim as the SMC device, a client whose
// code identity the helper is told to trust, and this test program, which has no identity.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "csmc/smc.h"
#include "fakes/LineSocketClient.h"
#include "fakes/TempFolder.h"
#include "platform/identity/CodeIdentity.h"

namespace tavelin {
namespace {

using namespace std::chrono_literals;

class HelperDaemonIntegrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        smcsim = std::make_unique<ChildProcess>(std::vector<std::string>{TAVELIN_SMCSIM_PROGRAM, "--profile",
                                                                         TAVELIN_SOURCE_DIR
                                                                         "/profiles/two-fan-apple-silicon-laptop.json",
                                                                         "--socket", smcSocket, "--load", "0"},
                                                std::map<std::string, std::string>{}, (folder / "smcsim.err").string());
        ASSERT_TRUE(LineSocketClient(smcSocket).connected()) << TempFolder::read(folder / "smcsim.err");
        ::setenv(SMC_DEVICE_ENV, smcSocket.c_str(), 1);
        smc_set_transport(nullptr, nullptr);

        const auto identity = readCodeIdentityFile(std::string(TAVELIN_HELPER_TEST_CLIENT) + ".identity");
        ASSERT_TRUE(identity.has_value());
        requirement = "identifier \"" + identity->identifier + "\" and cdhash H\"" + identity->cdhash + "\"";
    }

    void TearDown() override
    {
        helper.reset();
        smcsim.reset();
        smc_set_transport(nullptr, nullptr);
    }

    void startHelper(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{TAVELIN_HELPER_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        helper = std::make_unique<ChildProcess>(
            command,
            std::map<std::string, std::string>{{"TAVELIN_HELPER_SOCKET", helperSocket}, {SMC_DEVICE_ENV, smcSocket}},
            (folder / "helper.err").string());
        ASSERT_TRUE(helper->started());
        // Connectable, not merely present: a stale socket file from a killed run may be there.
        ASSERT_TRUE(waitUntil([&] { return LineSocketClient(helperSocket, 0ms).connected(); }))
            << TempFolder::read(folder / "helper.err");
    }

    std::unique_ptr<ChildProcess> trustedClient()
    {
        return std::make_unique<ChildProcess>(std::vector<std::string>{TAVELIN_HELPER_TEST_CLIENT, helperSocket},
                                              std::map<std::string, std::string>{}, (folder / "client.err").string());
    }

    static double key(const char* name) { return smc_read_number(name); }

    TempFolder folder;
    std::string smcSocket = (folder / "smc.sock").string();
    std::string helperSocket = (folder / "helper.sock").string();
    std::filesystem::path marker = helperSocket + ".control";
    std::string requirement;
    std::unique_ptr<ChildProcess> smcsim;
    std::unique_ptr<ChildProcess> helper;
};

TEST_F(HelperDaemonIntegrationTest, TrustedClientOwnsAFanUntilItsConnectionCloses)
{
    startHelper({requirement});
    auto owner = trustedClient();
    EXPECT_EQ(owner->request("VERSION"), "OK 2");
    ASSERT_EQ(owner->request("SET 0 3000"), "OK");
    EXPECT_EQ(key("F0Md"), 1);
    EXPECT_EQ(key("Ftst"), 1);
    EXPECT_EQ(key("F0Tg"), 3000);
    EXPECT_TRUE(std::filesystem::exists(marker));
    // The simulated fan slews toward its new target.
    EXPECT_TRUE(waitUntil([] { return key("F0Ac") > 1500; }));

    auto other = trustedClient();
    EXPECT_EQ(other->request("SET 0 2000"), "ERR fan controlled by another connection");
    EXPECT_EQ(other->request("AUTO 0"), "ERR fan controlled by another connection");
    EXPECT_EQ(other->request("SET 1 2000"), "OK");
    EXPECT_EQ(other->request("AUTO 1"), "OK");

    owner->closeInput();
    EXPECT_TRUE(waitUntil([] { return key("F0Md") == 0 && key("Ftst") == 0; }));
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(marker); }));
    EXPECT_EQ(other->request("SET 0 2000"), "OK");
}

TEST_F(HelperDaemonIntegrationTest, UntrustedPeersAreAnsweredOnceAndDisconnected)
{
    startHelper({requirement});
    LineSocketClient stranger(helperSocket);
    EXPECT_EQ(stranger.request("VERSION"), "DENIED 2");
    EXPECT_TRUE(stranger.closedByPeer());

    LineSocketClient forcer(helperSocket);
    EXPECT_EQ(forcer.request("SET 0 3000"), "ERR unauthorized client");
    EXPECT_TRUE(forcer.closedByPeer());
    EXPECT_EQ(key("F0Md"), 0);
}

TEST_F(HelperDaemonIntegrationTest, ClientsTheRequirementDoesNotNameAreNotTrusted)
{
    // Missing, unparsable, and naming another program.
    const std::vector<std::string> requirements[] = {
        {},
        {"identifier \"com.pellam.corvane.helper-test-client\" or cdhash"},
        {"identifier \"com.pellam.corvane\""},
    };
    for (const auto& arguments : requirements) {
        SCOPED_TRACE(arguments.empty() ? "none" : arguments.front());
        startHelper(arguments);
        auto client = trustedClient();
        EXPECT_EQ(client->request("VERSION"), "DENIED 2");
        EXPECT_TRUE(client->outputEnds());
        helper.reset();
    }
}

// Copies of the trusted client with its identity beside them, one of them with a byte added: its
// running image no longer matches the identity, so the identifier it claims counts for nothing.
TEST_F(HelperDaemonIntegrationTest, AlteredClientIsNotTrusted)
{
    // Both files are written before either runs: a file being executed cannot be written.
    const auto genuine = folder / "genuine-client";
    const auto altered = folder / "altered-client";
    for (const auto& copy : {genuine, altered}) {
        std::filesystem::copy_file(TAVELIN_HELPER_TEST_CLIENT, copy);
        std::filesystem::copy_file(std::string(TAVELIN_HELPER_TEST_CLIENT) + ".identity", copy.string() + ".identity");
    }
    {
        std::ofstream append(altered, std::ios::app);
        append << '\0';
        append.close();
        ASSERT_TRUE(append.good());
    }
    startHelper({"identifier \"com.pellam.corvane.helper-test-client\""});
    ChildProcess trusted({genuine.string(), helperSocket}, {}, (folder / "client.err").string());
    EXPECT_EQ(trusted.request("VERSION"), "OK 2");
    ChildProcess untrusted({altered.string(), helperSocket}, {}, (folder / "client.err").string());
    EXPECT_EQ(untrusted.request("VERSION"), "DENIED 2");
}

// The application runs as an ordinary user while the helper runs as root: trust comes from the
// client's code identity, not from its user. The client is copied (with its identity) into a folder
// any user can reach, so the check does not depend on where the build lives.
TEST_F(HelperDaemonIntegrationTest, TrustedClientRunningAsAnOrdinaryUserForcesAFan)
{
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root to start the client as another user";
    const auto client = folder / "client";
    std::filesystem::copy_file(TAVELIN_HELPER_TEST_CLIENT, client);
    std::filesystem::copy_file(std::string(TAVELIN_HELPER_TEST_CLIENT) + ".identity", client.string() + ".identity");
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    startHelper({requirement});
    ChildProcess user(
        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", client.string(), helperSocket}, {},
        (folder / "client.err").string());
    EXPECT_EQ(user.request("VERSION"), "OK 2") << TempFolder::read(folder / "client.err");
    EXPECT_EQ(user.request("SET 0 3000"), "OK");
    EXPECT_EQ(key("F0Md"), 1);
    user.closeInput();
    EXPECT_TRUE(waitUntil([] { return key("F0Md") == 0; }));
}

TEST_F(HelperDaemonIntegrationTest, OverlongRequestClosesTheConnection)
{
    startHelper({requirement});
    auto client = trustedClient();
    ASSERT_EQ(client->request("SET 0 2500"), "OK");
    ASSERT_TRUE(client->writeInput(std::string(257, 'A')));
    EXPECT_TRUE(client->outputEnds());
    // The closed connection's fan goes back too.
    EXPECT_TRUE(waitUntil([] { return key("F0Md") == 0; }));
}

TEST_F(HelperDaemonIntegrationTest, KilledHelperReturnsTheFanAtItsNextStart)
{
    startHelper({requirement});
    auto client = trustedClient();
    ASSERT_EQ(client->request("SET 0 3000"), "OK");
    helper->signal(SIGKILL);
    ASSERT_EQ(helper->wait(), 128 + SIGKILL);
    EXPECT_TRUE(client->outputEnds());
    EXPECT_EQ(key("F0Md"), 1);
    EXPECT_TRUE(std::filesystem::exists(marker));

    // The stale socket file stays behind; the new run replaces it only after the recovery.
    EXPECT_TRUE(std::filesystem::exists(helperSocket));
    startHelper({requirement});
    EXPECT_EQ(key("F0Md"), 0);
    EXPECT_EQ(key("Ftst"), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
    auto next = trustedClient();
    EXPECT_EQ(next->request("SET 0 2000"), "OK");
}

TEST_F(HelperDaemonIntegrationTest, TerminatedHelperReturnsItsFansAndExitsCleanly)
{
    startHelper({requirement});
    auto client = trustedClient();
    ASSERT_EQ(client->request("SET 0 3000"), "OK");
    ASSERT_EQ(client->request("SET 1 3000"), "OK");
    helper->signal(SIGTERM);
    EXPECT_EQ(helper->wait(), 0);
    EXPECT_EQ(key("F0Md"), 0);
    EXPECT_EQ(key("F1Md"), 0);
    EXPECT_EQ(key("Ftst"), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(HelperDaemonIntegrationTest, UnreachableSmcIsFatalBeforeTheSocketExists)
{
    ChildProcess lonely({TAVELIN_HELPER_PROGRAM, requirement},
                        {{"TAVELIN_HELPER_SOCKET", helperSocket}, {SMC_DEVICE_ENV, (folder / "none.sock").string()}},
                        (folder / "lonely.err").string());
    EXPECT_EQ(lonely.wait(), 1);
    EXPECT_NE(TempFolder::read(folder / "lonely.err").find("Unable to open AppleSMC"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(helperSocket));
}

} // namespace
} // namespace tavelin
