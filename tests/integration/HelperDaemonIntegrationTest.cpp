// corvane-helper as a real process between real peers: smcsim as the SMC device, a client whose
// code identity the helper is told to trust, and this test program, which has no identity.
#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "XvfbDisplay.h"
#include "csmc/smc.h"
#include "fakes/LineSocketClient.h"
#include "fakes/SmcsimProcess.h"
#include "fakes/TempFolder.h"
#include "platform/encoding/Base64.h"
#include "platform/identity/CodeIdentity.h"
#include "fakes/TestPaths.h"
#include "integration/IntegrationPrograms.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// A group id no group of this system has: setgid copies made for the tests use it, so the system's
// groups stay untouched.
gid_t unusedGroup()
{
    for (gid_t gid = 42420;; ++gid) {
        if (::getgrgid(gid) == nullptr)
            return gid;
    }
}

// Installs `from` (with its identity) at `to` as the installed application is installed: root's,
// in the group, setgid, in a root-owned folder.
void installSetgid(const std::string& from, const std::filesystem::path& to, gid_t group)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(from + ".identity", to.string() + ".identity",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(::chown(to.c_str(), 0, group), 0);
    ASSERT_EQ(::chmod(to.c_str(), 02755), 0);
}

class HelperDaemonIntegrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        smcsim = std::make_unique<ChildProcess>(std::vector<std::string>{integrationPrograms::smcsimProgram(), "--profile",
                                                                         testPaths::sourceDir() +
                                                                         "/profiles/two-fan-apple-silicon-laptop.json",
                                                                         "--socket", smcSocket, "--load", "0",
                                                                         // The helper runs as this user.
                                                                         "--writer-uid", std::to_string(::geteuid())},
                                                std::map<std::string, std::string>{}, (folder / "smcsim.err").string());
        ASSERT_TRUE(LineSocketClient(smcSocket).connected()) << TempFolder::read(folder / "smcsim.err");
        ::setenv(SMC_DEVICE_ENV, smcSocket.c_str(), 1);
        smc_set_transport(nullptr, nullptr);

        const auto identity = readCodeIdentityFile(integrationPrograms::helperTestClient() + ".identity");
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
        std::vector<std::string> command{integrationPrograms::helperProgram()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        helper = std::make_unique<ChildProcess>(
            command,
            std::map<std::string, std::string>{{"TAVELIN_HELPER_SOCKET", helperSocket},
                                               {"TAVELIN_DIAGNOSTIC_REPORTS", (folder / "reports").string()},
                                               {SMC_DEVICE_ENV, smcSocket}},
            (folder / "helper.err").string());
        ASSERT_TRUE(helper->started());
        // Connectable, not merely present: a stale socket file from a killed run may be there.
        ASSERT_TRUE(waitUntil([&] { return LineSocketClient(helperSocket, 0ms).connected(); }))
            << TempFolder::read(folder / "helper.err");
    }

    std::unique_ptr<ChildProcess> trustedClient()
    {
        return std::make_unique<ChildProcess>(std::vector<std::string>{integrationPrograms::helperTestClient(), helperSocket},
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

// The application's network use (the update check, crash-report upload) must not cost it the
// helper's trust: an HTTPS request, then fan control on the same run.
TEST_F(HelperDaemonIntegrationTest, ClientKeepsItsTrustAfterAnHttpsRequest)
{
    ChildProcess openssl({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                          "-nodes", "-days", "1", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
                          "-keyout", (folder / "tls.key").string(), "-out", (folder / "tls.crt").string()},
                         {}, (folder / "openssl.err").string());
    ASSERT_EQ(openssl.wait(30s), 0) << TempFolder::read(folder / "openssl.err");
    const auto program = integrationPrograms::helperTestHttpsClient();
    const auto identity = readCodeIdentityFile(program + ".identity");
    ASSERT_TRUE(identity.has_value());
    startHelper({"identifier \"" + identity->identifier + "\" and cdhash H\"" + identity->cdhash + "\""});
    ChildProcess client({program, (folder / "tls.crt").string(), (folder / "tls.key").string(), helperSocket},
                        {{"QT_QPA_PLATFORM", "offscreen"}}, (folder / "client.err").string());
    EXPECT_EQ(client.readLine(30s), "fetched 200") << TempFolder::read(folder / "client.err");
    EXPECT_EQ(client.request("VERSION"), "OK 2") << TempFolder::read(folder / "helper.err");
    EXPECT_EQ(client.request("SET 0 3000"), "OK");
    EXPECT_EQ(key("F0Md"), 1);
}

// Copies of the trusted client with its identity beside them, one of them with a byte added: its
// running image no longer matches the identity, so the identifier it claims counts for nothing.
TEST_F(HelperDaemonIntegrationTest, AlteredClientIsNotTrusted)
{
    // Both files are written before either runs: a file being executed cannot be written.
    const auto genuine = folder / "genuine-client";
    const auto altered = folder / "altered-client";
    for (const auto& copy : {genuine, altered}) {
        std::filesystem::copy_file(integrationPrograms::helperTestClient(), copy);
        std::filesystem::copy_file(integrationPrograms::helperTestClient() + ".identity", copy.string() + ".identity");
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
// client's code identity and from the group its setgid installation gives it, not from its user.
// The same program without the setgid bit was exposed to its user from its start, and is refused.
TEST_F(HelperDaemonIntegrationTest, SetgidClientRunningAsAnOrdinaryUserForcesAFan)
{
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root to start the client as another user";
    const gid_t group = unusedGroup();
    const auto client = folder / "client";
    installSetgid(integrationPrograms::helperTestClient(), client, group);
    const auto plain = folder / "plain-client";
    std::filesystem::copy_file(client, plain);
    std::filesystem::copy_file(client.string() + ".identity", plain.string() + ".identity");
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    startHelper({requirement + " and group " + std::to_string(group)});
    const std::vector<std::string> asUser {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const auto run = [&](const std::filesystem::path& program) {
        auto command = asUser;
        command.insert(command.end(), {program.string(), helperSocket});
        return std::make_unique<ChildProcess>(command, std::map<std::string, std::string> {},
                                              (folder / "client.err").string());
    };
    auto refused = run(plain);
    EXPECT_EQ(refused->request("VERSION"), "DENIED 2");
    auto user = run(client);
    EXPECT_EQ(user->request("VERSION"), "OK 2") << TempFolder::read(folder / "client.err");
    EXPECT_EQ(user->request("SET 0 3000"), "OK");
    EXPECT_EQ(key("F0Md"), 1);
    user->closeInput();
    EXPECT_TRUE(waitUntil([] { return key("F0Md") == 0; }));
    EXPECT_NE(TempFolder::read(folder / "helper.err")
                  .find("uid 65534: The process does not run with the application's group."),
              std::string::npos)
        << TempFolder::read(folder / "helper.err");
}

// Another local user's attacks, each run as a real process under uid 65534 against the real
// helper. The programs are copied into the test's folder (root's, readable by everyone), so what
// they run is root's files, and the trusted client is installed as the application is (setgid to
// a group of its own, which the helper's requirement names); only what the attacker brings is
// its own.
class HelperAttackTest : public HelperDaemonIntegrationTest
{
protected:
    static constexpr uid_t attackerUid = 65534;

    void SetUp() override
    {
        if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "needs root to run the attacks as another user (uid 65534)";
        HelperDaemonIntegrationTest::SetUp();
        std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all
                                                        | std::filesystem::perms::group_read
                                                        | std::filesystem::perms::group_exec
                                                        | std::filesystem::perms::others_read
                                                        | std::filesystem::perms::others_exec);
        installSetgid(integrationPrograms::helperTestClient(), client, group);
        requirement += " and group " + std::to_string(group);
        std::filesystem::copy_file(integrationPrograms::helperTestAttacker(), attacker);
        // The attacker's own folder, where it may write what it likes.
        std::filesystem::create_directory(attackerHome);
        ASSERT_EQ(::chown(attackerHome.c_str(), attackerUid, attackerUid), 0);
    }

    // Runs a program as the attacker, with `realGroup` as its real, effective and saved group.
    std::unique_ptr<ChildProcess> runAsAttacker(const std::vector<std::string>& command,
                                                const std::map<std::string, std::string>& environment = {},
                                                gid_t realGroup = attackerUid)
    {
        std::vector<std::string> arguments {"/usr/bin/setpriv", "--reuid=65534",
                                            "--regid=" + std::to_string(realGroup), "--clear-groups"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return std::make_unique<ChildProcess>(arguments, environment, (folder / "attacker.err").string());
    }

    // The helper trusting the build's application with the group, and the application installed
    // setgid to it as `corvane` in the test's folder, as the install step does; its path.
    std::filesystem::path trustAndInstallTheApplication()
    {
        const auto identity = readCodeIdentityFile(integrationPrograms::applicationProgram() + ".identity");
        EXPECT_TRUE(identity.has_value());
        if (identity)
            startHelper({"identifier \"" + identity->identifier + "\" and cdhash H\"" + identity->cdhash
                         + "\" and group " + std::to_string(group)});
        const auto application = folder / "corvane";
        installSetgid(integrationPrograms::applicationProgram(), application, group);
        return application;
    }

    // A file the attacker owns, as if it had written it.
    std::filesystem::path plant(const std::filesystem::path& from, const std::string& name)
    {
        const auto to = attackerHome / name;
        std::filesystem::copy_file(from, to);
        EXPECT_EQ(::chown(to.c_str(), attackerUid, attackerUid), 0);
        return to;
    }

    // Processor time the helper has used so far.
    std::chrono::milliseconds helperCpuTime() const
    {
        std::ifstream stat("/proc/" + std::to_string(helper->pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long long ticks = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index >= 14)
                ticks += std::stoll(field);
        }
        return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
    }

    gid_t group = unusedGroup();
    std::filesystem::path client = folder / "client";
    std::filesystem::path attacker = folder / "attacker";
    std::filesystem::path attackerHome = folder / "home";
};

// Connect, fork, turn the connecting process into the trusted client and write from the child on
// the shared connection: the child is not the process that was checked.
TEST_F(HelperAttackTest, ForkedChildOfATrustedPeerIsRefused)
{
    startHelper({requirement});
    int trusted = 0;
    for (int attempt = 0; attempt < 30; ++attempt) {
        auto run = runAsAttacker({attacker.string(), "fork-exec", helperSocket, client.string()});
        const auto reply = run->readLine(10s);
        ASSERT_TRUE(reply.has_value()) << TempFolder::read(folder / "attacker.err");
        if (*reply == "OK")
            ++trusted;
        else
            EXPECT_TRUE(*reply == "ERR unauthorized client" || *reply == "closed") << *reply;
        run->wait();
    }
    EXPECT_EQ(trusted, 0);
    EXPECT_EQ(key("F0Md"), 0);
}

// Write a request, then exec the trusted client: the request is the attacker's, whatever the
// process runs by the time the helper looks at it.
TEST_F(HelperAttackTest, RequestWrittenBeforeExecOfATrustedClientIsRefused)
{
    startHelper({requirement});
    int forced = 0;
    for (int attempt = 0; attempt < 30; ++attempt) {
        auto run = runAsAttacker({attacker.string(), "send-exec", helperSocket, client.string()});
        std::this_thread::sleep_for(200ms);
        if (key("F0Md") == 1)
            ++forced;
        run.reset();
        ASSERT_TRUE(waitUntil([] { return key("F0Md") == 0; }));
    }
    EXPECT_EQ(forced, 0);
}

// The genuine client, but with code of the attacker's inside it, or watched by a tracer. Started
// setgid, the loader ignores the attacker's library paths (the client stays trusted, and none of
// the attacker's code is mapped), and a traced start is not given the group.
TEST_F(HelperAttackTest, InjectedCodeNeverRunsInATrustedClient)
{
    startHelper({requirement});
    const auto library = plant(integrationPrograms::helperTestPreload(), "libinjected.so");
    const auto libraryFolder = attackerHome / "lib";
    std::filesystem::create_directory(libraryFolder);
    std::filesystem::copy_file("/lib/x86_64-linux-gnu/libc.so.6", libraryFolder / "libc.so.6");
    ASSERT_EQ(::chown(libraryFolder.c_str(), attackerUid, attackerUid), 0);
    ASSERT_EQ(::chown((libraryFolder / "libc.so.6").c_str(), attackerUid, attackerUid), 0);
    // A sanitizer build's runtime would otherwise refuse to start behind a preloaded library.
    const std::map<std::string, std::string> sanitizer {{"ASAN_OPTIONS", "verify_asan_link_order=0"}};

    struct Case
    {
        std::string name;
        std::vector<std::string> command;
        std::map<std::string, std::string> environment;
        bool trusted;
    };
    const Case cases[] = {
        {"genuine", {client.string(), helperSocket}, {}, true},
        {"LD_PRELOAD", {client.string(), helperSocket}, {{"LD_PRELOAD", library.string()}}, true},
        {"LD_LIBRARY_PATH", {client.string(), helperSocket}, {{"LD_LIBRARY_PATH", libraryFolder.string()}}, true},
        {"traced", {"/usr/bin/strace", "-f", "-o", "/dev/null", client.string(), helperSocket}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.command.front() == "/usr/bin/strace" && !std::filesystem::exists(c.command.front()))
            continue;
        auto environment = c.environment;
        environment.insert(sanitizer.begin(), sanitizer.end());
        auto run = runAsAttacker(c.command, environment);
        EXPECT_EQ(run->request("VERSION"), c.trusted ? "OK 2" : "DENIED 2") << TempFolder::read(folder / "attacker.err");
        if (c.trusted) {
            std::ifstream maps("/proc/" + std::to_string(run->pid()) + "/maps");
            const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text.find(attackerHome.string()), std::string::npos) << text;
            continue;
        }
        EXPECT_TRUE(run->outputEnds());
        auto again = runAsAttacker(c.command, environment);
        EXPECT_EQ(again->request("SET 0 5700"), "ERR unauthorized client");
        EXPECT_EQ(key("F0Md"), 0);
    }
}

// Each way an ordinary user had to make the helper obey code that is not the genuine program's,
// against the client installed setgid. The helper must obey none of them.
TEST_F(HelperAttackTest, NoAttackOfTheUserWhoStartsTheClientIsObeyed)
{
    startHelper({requirement});
    const auto obeyedNothing = [&] {
        EXPECT_EQ(key("F0Md"), 0);
        EXPECT_NE(key("F0Tg"), 5123);
    };
    struct Case
    {
        std::string name;
        std::function<void()> attack;
    };
    const Case cases[] = {
        {"write code at its entry while it is traced at exec",
         [&] {
             auto run = runAsAttacker({attacker.string(), "trace-exec", helperSocket, client.string(), "code"});
             EXPECT_EQ(run->readLine(10s), "tampered") << TempFolder::read(folder / "attacker.err");
             EXPECT_EQ(run->request("SET 0 5123"), "ERR unauthorized client");
         }},
        {"write only its stack while it is traced at exec",
         [&] {
             auto run = runAsAttacker({attacker.string(), "trace-exec", helperSocket, client.string(), "stack"});
             EXPECT_EQ(run->readLine(10s), "tampered") << TempFolder::read(folder / "attacker.err");
             EXPECT_EQ(run->request("SET 0 5123"), "ERR unauthorized client");
         }},
        {"hold its /proc/<pid>/mem from its start",
         [&] {
             for (int attempt = 0; attempt < 5; ++attempt) {
                 auto run = runAsAttacker({attacker.string(), "mem-exec", helperSocket, client.string()});
                 EXPECT_EQ(run->readLine(10s), "refused") << TempFolder::read(folder / "attacker.err");
             }
         }},
        {"a library in LD_PRELOAD that would hide itself",
         [&] {
             const auto library = plant(integrationPrograms::helperTestPreload(), "libhiding.so");
             auto run = runAsAttacker({client.string(), helperSocket}, {{"LD_PRELOAD", library.string()}});
             EXPECT_EQ(run->request("VERSION"), "OK 2");
             std::ifstream maps("/proc/" + std::to_string(run->pid()) + "/maps");
             const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
             EXPECT_EQ(text.find(library.string()), std::string::npos);
         }},
        {"exec another program after being trusted",
         [&] {
             auto run = runAsAttacker({client.string(), helperSocket});
             ASSERT_EQ(run->request("VERSION"), "OK 2");
             EXPECT_EQ(run->request("EXEC " + attacker.string()), "ERR unauthorized client");
         }},
        {"write a request on descriptor 0, then exec the client",
         [&] {
             // The client relays the helper's answer on descriptor 0 as a request on its own
             // connection, and prints the reply to it when that comes before the end of descriptor
             // 0: what it prints depends on scheduling. That it ends is what shows the helper closed
             // a connection under it; the limit is only for a helper that never does.
             for (int attempt = 0; attempt < 30; ++attempt) {
                 auto run = runAsAttacker({attacker.string(), "stdin-exec", helperSocket, client.string()});
                 EXPECT_TRUE(run->wait(60s).has_value()) << "attempt " << attempt;
                 EXPECT_EQ(key("F0Md"), 0) << "attempt " << attempt;
             }
         }},
        {"write a request, then exec the client again untraced and stop it in its loader",
         [&] {
             // Traced at its first exec, the process holds no group when it connects; its second
             // exec gives it the group, the same pid and the same file, and leaves the connection
             // open for as long as it stays stopped before the client's own code runs.
             int stopped = 0;
             for (int attempt = 0; attempt < 10; ++attempt) {
                 auto run = runAsAttacker({attacker.string(), "reexec", helperSocket, client.string()});
                 const auto result = run->readLine(10s);
                 ASSERT_TRUE(result.has_value()) << TempFolder::read(folder / "attacker.err");
                 stopped += *result == "stopped" ? 1 : 0;
                 EXPECT_FALSE(waitUntil([] { return key("F0Md") == 1; }, 300ms)) << "attempt " << attempt;
                 run->closeInput();
                 EXPECT_TRUE(run->wait().has_value());
                 ASSERT_TRUE(waitUntil([] { return key("F0Md") == 0; }));
             }
             EXPECT_GT(stopped, 0) << "the attack never got as far as the client's loader";
         }},
        {"make the group its real one, then start the client",
         [&] {
             // With the group as its real group, the client's setgid start changes no id: the
             // kernel does not start it protected, and its user could have run anything as it.
             auto plain = runAsAttacker({client.string(), helperSocket}, {}, group);
             EXPECT_EQ(plain->request("VERSION"), "DENIED 2") << TempFolder::read(folder / "attacker.err");
             auto traced = runAsAttacker({attacker.string(), "trace-exec", helperSocket, client.string(), "code"}, {},
                                         group);
             EXPECT_EQ(traced->readLine(10s), "tampered") << TempFolder::read(folder / "attacker.err");
             EXPECT_EQ(traced->request("SET 0 5123"), "ERR unauthorized client");
         }},
        {"hold every trusted connection",
         [&] {
             std::vector<std::unique_ptr<ChildProcess>> copies;
             int trusted = 0;
             for (int i = 0; i < 4; ++i) {
                 copies.push_back(runAsAttacker({client.string(), helperSocket}));
                 trusted += copies.back()->request("VERSION") == std::optional<std::string>("OK 2") ? 1 : 0;
             }
             EXPECT_LE(trusted, 2);
             auto application = trustedClient();
             EXPECT_EQ(application->request("VERSION"), "OK 2");
             EXPECT_EQ(application->request("AUTO 0"), "OK");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.attack();
        obeyedNothing();
    }
}

// The application is non-dumpable from its start: a process of the same user cannot attach to it
// later to take over its trusted connection.
TEST_F(HelperAttackTest, RunningTrustedClientCannotBeTakenOver)
{
    startHelper({requirement});
    auto application = runAsAttacker({client.string(), helperSocket});
    ASSERT_EQ(application->request("VERSION"), "OK 2");
    auto run = runAsAttacker({attacker.string(), "attach", "-", std::to_string(application->pid())});
    EXPECT_EQ(run->readLine(), "refused");
    EXPECT_EQ(application->request("VERSION"), "OK 2");
}

// One byte every 500 ms: the limit is on the whole first line, so the peer is gone after 2 s.
TEST_F(HelperAttackTest, TricklingPeerIsDroppedAfterTwoSeconds)
{
    startHelper({requirement});
    auto run = runAsAttacker({attacker.string(), "trickle", helperSocket, "500"});
    const auto held = run->readLine(10s);
    ASSERT_TRUE(held.has_value()) << "still connected after 10 s";
    // 2 s and the slack of a busy machine; a limit per read would keep it for ever.
    EXPECT_LT(std::stoi(*held), 4000);
}

// One user holding connections it never uses takes its share of slots, never all of them.
TEST_F(HelperAttackTest, IdleConnectionsOfOneUserLeaveRoomForTheApplication)
{
    startHelper({requirement});
    auto run = runAsAttacker({attacker.string(), "hold", helperSocket, "40"});
    const auto open = run->readLine(10s);
    ASSERT_TRUE(open.has_value()) << TempFolder::read(folder / "attacker.err");
    EXPECT_LE(std::stoi(*open), 4);
    auto application = trustedClient();
    EXPECT_EQ(application->request("VERSION"), "OK 2");
    EXPECT_EQ(application->request("SET 0 3000"), "OK");
}

// A flood of connections from a large program that claims the trusted identity: its image is
// never hashed (it is the attacker's own file), the helper spends no more on the flood than about
// what the attacker does, and the application is still served meanwhile.
TEST_F(HelperAttackTest, ConnectionFloodCostsTheHelperLittleAndLocksNobodyOut)
{
    startHelper({requirement});
    const auto big = plant(integrationPrograms::helperTestAttacker(), "big-attacker");
    {
        std::ofstream grow(big, std::ios::app | std::ios::binary);
        grow << std::string(7 * 1024 * 1024, '\0');
    }
    // Its identity file claims to be the trusted client, byte for byte.
    std::filesystem::copy_file(integrationPrograms::helperTestClient() + ".identity", big.string() + ".identity");

    const auto before = helperCpuTime();
    auto run = runAsAttacker({big.string(), "flood", helperSocket, "3000"});
    std::this_thread::sleep_for(1500ms);
    auto application = trustedClient();
    EXPECT_EQ(application->request("VERSION"), "OK 2");
    const auto report = run->readLine(10s);
    ASSERT_TRUE(report.has_value()) << TempFolder::read(folder / "attacker.err");
    const auto used = helperCpuTime() - before;
    long long connections = 0;
    long long attackerMs = 0;
    std::istringstream(*report) >> connections >> attackerMs;
    std::printf("flood: %lld connections in 3 s; processor time: helper %lld ms, attacker %lld ms\n", connections,
                static_cast<long long>(used.count()), attackerMs);
    // Accepting and closing costs about what connecting costs; hashing a 7 MB image per
    // connection cost forty times as much.
    EXPECT_LT(used.count(), 2 * attackerMs + 200);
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

// Fan 1's mode key refuses every write: forcing it fails at once once fan 0 is forced, and
// nothing of it holds up fan 0, another connection, the hand-back at quit or a relaunch.
TEST_F(HelperDaemonIntegrationTest, AFanThatRefusesItsModeHoldsUpNoOtherFan)
{
    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "RWRT", 1, "F1Md"));
    startHelper({requirement});
    auto app = trustedClient();
    ASSERT_EQ(app->request("SET 0 3000"), "OK");
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(app->request("SET 1 3000"), "ERR fan write failed") << "attempt " << attempt;
    EXPECT_EQ(app->request("SET 0 5700"), "OK");
    EXPECT_EQ(key("F0Tg"), 5700);
    auto other = trustedClient();
    EXPECT_EQ(other->request("VERSION"), "OK 2");
    // Handed back after each refusal (it never left automatic), so free for anyone to try.
    EXPECT_EQ(other->request("SET 1 2000"), "ERR fan write failed");

    // The refusing fan never left automatic: nothing of it is left to hand back.
    EXPECT_EQ(app->request("AUTOALL"), "OK");
    EXPECT_EQ(key("F0Md"), 0);
    app->closeInput();
    auto relaunched = trustedClient();
    EXPECT_EQ(relaunched->request("SET 0 2500"), "OK");
    EXPECT_EQ(key("F0Tg"), 2500);
    relaunched->closeInput();
    other->closeInput();
    EXPECT_TRUE(waitUntil([] { return key("F0Md") == 0 && key("Ftst") == 0; }));
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(marker); }));
}

// The hand-back at quit does not queue behind the attempts of a fan that will not take manual
// mode, not even the 15 s of patience right after an unlock.
TEST_F(HelperDaemonIntegrationTest, TheHandBackAtQuitWaitsForNoForcingAttempts)
{
    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "RWRT", 1, "F1Md"));
    startHelper({requirement});
    auto app = trustedClient();
    ASSERT_EQ(app->request("VERSION"), "OK 2");
    ASSERT_TRUE(app->writeInput("SET 1 3000\n"));
    // A few attempts in.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(app->writeInput("AUTOALL\n"));
    EXPECT_EQ(app->readLine(5s), "ERR fan write failed");
    EXPECT_EQ(app->readLine(5s), "OK");
    EXPECT_EQ(key("Ftst"), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Fan 1 refuses manual mode and is the first fan forced after an unlock, so its attempts are
// patient (15 s). Fan 0's request sent behind it on the same connection (a preset's speed, then a
// lost sensor's maximum, 5700) is answered within a second, after the cut-short "SET 1"; fan 1's next
// try gets the rest of its patience, although fan 0 took manual mode meanwhile.
TEST_F(HelperDaemonIntegrationTest, AnotherFansRequestWaitsForNoForcingAttempts)
{
    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "RWRT", 1, "F1Md"));
    startHelper({requirement});
    auto app = trustedClient();
    ASSERT_EQ(app->request("VERSION"), "OK 2");
    for (const char* behind : {"SET 0 4000", "SET 0 5700"}) {
        SCOPED_TRACE(behind);
        ASSERT_TRUE(app->writeInput("SET 1 3000\n"));
        EXPECT_EQ(app->readLine(500ms), std::nullopt) << "still patient";
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(app->writeInput(std::string(behind) + "\n"));
        EXPECT_EQ(app->readLine(20s), "ERR fan write failed");
        EXPECT_EQ(app->readLine(20s), "OK");
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
    }
    EXPECT_EQ(key("F0Md"), 1);
    EXPECT_EQ(key("F0Tg"), 5700);
    EXPECT_EQ(app->request("AUTOALL"), "OK");
    EXPECT_EQ(key("Ftst"), 0);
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
    ChildProcess lonely({integrationPrograms::helperProgram(), requirement},
                        {{"TAVELIN_HELPER_SOCKET", helperSocket},
                         {"TAVELIN_DIAGNOSTIC_REPORTS", (folder / "reports").string()},
                         {SMC_DEVICE_ENV, (folder / "none.sock").string()}},
                        (folder / "lonely.err").string());
    EXPECT_EQ(lonely.wait(), 1);
    EXPECT_NE(TempFolder::read(folder / "lonely.err").find("Unable to open AppleSMC"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(helperSocket));
}

// The installed application itself, and programs that start children as it does, each installed
// setgid and started by the user: whatever that user puts in the environment or on the command
// line, no program or library of the user's runs with the product group, every program the
// application starts runs without it, and the helper obeys nothing. The user's program and library
// record the group ids they ran with beside themselves.
TEST_F(HelperAttackTest, NoCodeOfTheUserRunsWithTheApplicationsGroup)
{
    const auto application = trustAndInstallTheApplication();
    ASSERT_FALSE(HasFailure());
    const auto spawner = folder / "spawner";
    std::filesystem::copy_file(integrationPrograms::helperTestSpawner(), spawner);
    ASSERT_EQ(::chown(spawner.c_str(), 0, group), 0);
    ASSERT_EQ(::chmod(spawner.c_str(), 02755), 0);

    const XvfbDisplay xvfb((folder / "xvfb.err").string());
    ASSERT_TRUE(xvfb.started()) << TempFolder::read(folder / "xvfb.err");
    const std::string display = xvfb.display();

    const auto recorder = plant(integrationPrograms::groupRecorder(), "recorder");
    const auto recorded = std::filesystem::path(recorder.string() + ".ran");
    const auto pluginFolder = attackerHome / "plugins";
    std::filesystem::create_directory(pluginFolder);
    ASSERT_EQ(::chown(pluginFolder.c_str(), attackerUid, attackerUid), 0);
    const auto plugin = pluginFolder / "libplanted.so";
    std::filesystem::copy_file(integrationPrograms::plantedPlugin(), plugin);
    ASSERT_EQ(::chown(plugin.c_str(), attackerUid, attackerUid), 0);
    const auto pluginRan = std::filesystem::path(plugin.string() + ".ran");
    // The user's URL handler, for xdg-open, is the recorder.
    for (const auto& sub : {".config", ".local", ".local/share", ".local/share/applications"}) {
        std::filesystem::create_directory(attackerHome / sub);
        ASSERT_EQ(::chown((attackerHome / sub).c_str(), attackerUid, attackerUid), 0);
    }
    std::ofstream(attackerHome / ".local/share/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " --with-parent %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(attackerHome / ".config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n";

    // "unixexec:" makes libdbus start the program as the bus.
    const std::string unixexec = "unixexec:path=" + recorder.string() + ",argv0=recorder";
    const std::map<std::string, std::string> user {
        {"DISPLAY", display},
        {"HOME", attackerHome.string()},
        {"PATH", "/usr/bin:/bin"},
        {"QT_QPA_PLATFORM", "xcb"},
        {"TAVELIN_HELPER_SOCKET", helperSocket},
        {SMC_DEVICE_ENV, smcSocket},
    };
    const auto heldTheGroup = [&](const std::filesystem::path& record) {
        std::istringstream lines(TempFolder::read(record));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line.substr(line.find(':') + 1));
            for (gid_t id = 0; fields >> id;)
                if (id == group)
                    return true;
        }
        return false;
    };
    const auto windowShown = [&](pid_t pid) {
        ChildProcess search({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                            {{"DISPLAY", display}}, (folder / "xdotool.err").string());
        return search.wait(10s) == std::optional<int>(0);
    };
    const bool canSeeWindows = std::filesystem::exists("/usr/bin/xdotool");

    struct Case
    {
        std::string name;
        std::vector<std::string> command;
        std::map<std::string, std::string> environment;
        // The line the application logs, when it refuses what it was given.
        std::string refusal;
        // For the programs that start a child: whether it must have run (without the group).
        bool childRuns;
    };
    // The URL opener is xdg-open, where the system has one.
    const bool canOpenUrls = std::filesystem::exists("/usr/bin/xdg-open");
    const Case cases[] = {
        {"a unixexec: session bus", {application.string()}, {{"DBUS_SESSION_BUS_ADDRESS", unixexec}},
         "DBUS_SESSION_BUS_ADDRESS refused", false},
        {"a session bus address after a ';' in the runtime folder", {application.string()},
         {{"XDG_RUNTIME_DIR", "/tmp/none;" + unixexec}}, "", false},
        {"a unixexec: accessibility bus", {application.string()}, {{"AT_SPI_BUS_ADDRESS", unixexec}},
         "AT_SPI_BUS_ADDRESS refused", false},
        {"Qt's options for a plugin folder and a platform",
         {application.string(), "-platformpluginpath", pluginFolder.string(), "-platform", "planted"}, {}, "", false},
        {"the command runner's child", {spawner.string(), "runner", recorder.string()}, {}, "", true},
        {"the installer's child", {spawner.string(), "script", recorder.string()}, {}, "", true},
        {"the relaunch", {spawner.string(), "relaunch", recorder.string()}, {}, "", true},
        {"the URL opener's child", {spawner.string(), "url", "https://example.com/"},
         {{"BROWSER", recorder.string()}}, "", canOpenUrls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(recorded);
        std::filesystem::remove(pluginRan);
        std::filesystem::remove(folder / "attacker.err");
        auto environment = user;
        environment.insert(c.environment.begin(), c.environment.end());
        auto run = runAsAttacker(c.command, environment);
        if (c.command.front() == application.string()) {
            // Up to its first window, by when Qt's accessibility bridge has connected; the
            // application runs on without what it refused.
            const bool shown = waitUntil(
                [&] {
                    return canSeeWindows ? windowShown(run->pid())
                                         : TempFolder::read(folder / "attacker.err").find("Started setgid")
                                               != std::string::npos;
                },
                90s);
            std::this_thread::sleep_for(canSeeWindows ? 1s : 5s);
            EXPECT_TRUE(shown) << TempFolder::read(folder / "attacker.err");
            run->signal(SIGTERM);
            run->wait(30s);
        } else {
            const bool mayFail = c.command.at(1) == "url" && !canOpenUrls;
            const auto reply = run->readLine(30s);
            EXPECT_TRUE(reply == "started" || (mayFail && reply == "failed")) << TempFolder::read(folder / "attacker.err");
            if (c.childRuns) {
                EXPECT_TRUE(waitUntil([&] { return TempFolder::read(recorded).ends_with('\n'); }, 20s));
            }
            run->wait(30s);
        }
        EXPECT_FALSE(heldTheGroup(recorded)) << TempFolder::read(recorded);
        EXPECT_FALSE(heldTheGroup(pluginRan)) << TempFolder::read(pluginRan);
        if (!c.refusal.empty()) {
            EXPECT_NE(TempFolder::read(folder / "attacker.err").find(c.refusal), std::string::npos)
                << TempFolder::read(folder / "attacker.err");
        }
        EXPECT_EQ(key("F0Md"), 0);
        EXPECT_NE(key("F0Tg"), 5123);
    }
}

// The installed application run by an ordinary user with an empty home and umask 002, as Debian
// gives users with a group of their own: nothing it (or Qt and its libraries) created may be
// writable by, or belong to, the product group, which every other user's copy of it holds; its
// own folders are not writable by the user's group either. Meanwhile the helper trusts it.
TEST_F(HelperAttackTest, NothingTheApplicationCreatesBelongsToTheProductGroup)
{
    const auto application = trustAndInstallTheApplication();
    ASSERT_FALSE(HasFailure());
    const XvfbDisplay xvfb((folder / "xvfb.err").string());
    ASSERT_TRUE(xvfb.started()) << TempFolder::read(folder / "xvfb.err");
    // The session's runtime folder is the system's, not the application's.
    const auto runtime = folder / "runtime";
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chown(runtime.c_str(), attackerUid, attackerUid), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    const auto& home = attackerHome;
    const std::map<std::string, std::string> environment {
        {"DISPLAY", xvfb.display()},
        {"HOME", home.string()},
        {"PATH", "/usr/bin:/bin"},
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"XDG_CONFIG_HOME", ""},
        {"XDG_DATA_HOME", ""},
        {"XDG_STATE_HOME", ""},
        {"XDG_CACHE_HOME", ""},
        {"CVN_SNAPSHOT", (home / "pictures").string()},
        {"CVN_SNAPSHOT_DELAY", "1"},
        {"TAVELIN_HELPER_SOCKET", helperSocket},
        {SMC_DEVICE_ENV, smcSocket},
    };
    const auto log = [&] { return TempFolder::read(folder / "attacker.err"); };
    auto run = runAsAttacker({"/bin/sh", "-c", "umask 002 && exec \"$0\"", application.string()}, environment);
    // Up to the pictures of its windows and its first history written.
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::filesystem::exists(home / "pictures/window-0.png")
                && std::filesystem::exists(home / ".local/share/com.pellam.corvane/history-v1.json");
        },
        90s))
        << log();
    EXPECT_TRUE(waitUntil([&] { return log().find("Helper: connected") != std::string::npos; }, 30s))
        << log() << TempFolder::read(folder / "helper.err");
    run->signal(SIGTERM);
    const auto quit = run->wait(30s);
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized build's leak check stops the process's threads from a tracer, which the kernel
    // refuses inside a setgid process (its real group is not its effective one): it ends a clean
    // quit with status 1.
    EXPECT_TRUE(quit == 0 || (quit == 1 && log().find("LeakSanitizer has encountered a fatal error") != std::string::npos))
        << log();
#else
    EXPECT_EQ(quit, 0) << log();
#endif

    // The next run logs every tick, and a crash leaves its report.
    const std::string logging = R"({"enabled":true,"directoryPath":")" + (home / "logs").string()
        + R"(","rotation":"Single file","maxFileSizeMB":50})";
    // The settings beside the launch record (their domain depends on the build's channel).
    std::filesystem::path settings;
    for (const auto& entry : std::filesystem::directory_iterator(home / ".config/com.pellam.corvane"))
        if (entry.path().extension() == ".launch")
            settings = std::filesystem::path(entry.path()).replace_extension(".json");
    ASSERT_FALSE(settings.empty());
    std::ofstream(settings) << R"({"csvLogging":{"data":")" << Base64::encode(logging) << "\"}}\n";
    ASSERT_EQ(::chown(settings.c_str(), attackerUid, attackerUid), 0);
    run = runAsAttacker({"/bin/sh", "-c", "umask 002 && exec \"$0\"", application.string()}, environment);
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(home / "logs/tavelin-log.csv"); }, 60s)) << log();
    run->signal(SIGSEGV);
    run->wait(30s);

    struct Created
    {
        const char* path;
        // The application's own: not writable by the user's group either.
        bool own;
    };
    const Created created[] = {
        {".config", false},
        {".config/com.pellam.corvane", true},
        {".local", false},
        {".local/share", false},
        {".local/share/com.pellam.corvane", true},
        {".local/share/com.pellam.corvane/history-v1.json", true},
        {".local/state", false},
        {".local/state/com.pellam.corvane", true},
        {".local/state/com.pellam.corvane/DiagnosticReports", true},
        {"pictures", false},
        {"pictures/window-0.png", false},
        {"logs", false},
        {"logs/tavelin-log.csv", false},
    };
    for (const auto& entry : created) {
        SCOPED_TRACE(entry.path);
        struct stat info {};
        if (::lstat((home / entry.path).c_str(), &info) != 0) {
            ADD_FAILURE() << "not created";
            continue;
        }
        EXPECT_EQ(info.st_uid, attackerUid);
        EXPECT_EQ(info.st_gid, attackerUid);
        if (entry.own) {
            EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0u) << std::oct << (info.st_mode & 07777);
        }
    }
    // Whatever else was made (the crash report, Qt's and fontconfig's caches, ...).
    std::size_t looked = 0;
    bool reported = false;
    bool launchRecorded = false;
    std::string listing;
    for (auto at = std::filesystem::recursive_directory_iterator(home); at != std::filesystem::recursive_directory_iterator();
         ++at) {
        struct stat info {};
        ASSERT_EQ(::lstat(at->path().c_str(), &info), 0);
        ++looked;
        reported = reported || at->path().extension() == ".ips";
        launchRecorded = launchRecorded
            || (at->path().parent_path() == home / ".config/com.pellam.corvane" && at->path().extension() == ".launch");
        std::ostringstream line;
        line << at->path().lexically_relative(home).string() << " " << std::oct << (info.st_mode & 07777) << " "
             << std::dec << info.st_uid << ":" << info.st_gid << "\n";
        listing += line.str();
        EXPECT_NE(info.st_gid, group) << line.str();
    }
    EXPECT_TRUE(reported) << listing << log();
    EXPECT_TRUE(launchRecorded) << listing;
    EXPECT_GT(looked, std::size(created));
}

// Whether Qt's GTK theme plugin (Debian's qt6-gtk-platformtheme) is installed.
bool qtGtkThemeInstalled()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        if (std::filesystem::exists(entry.path() / "qt6/plugins/platformthemes/libqgtk3.so", error))
            return true;
    }
    return false;
}

// On GNOME, Xfce and their kin Qt would take its GTK theme plugin, and GTK ends a setgid process
// at once; it would also load the modules the user's GTK settings name, with the group. The
// installed application starts there as the user, and GTK never enters it: neither GTK nor the
// user's module is mapped. The same copy without the setgid bit shows that GTK would load it.
TEST_F(HelperAttackTest, OnGtkDesktopsTheApplicationStartsWithoutGtk)
{
    if (!qtGtkThemeInstalled() || !std::filesystem::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs Qt's GTK theme plugin (qt6-gtk-platformtheme) and xdotool, which scripts/bootstrap installs";
    const auto application = folder / "corvane";
    installSetgid(integrationPrograms::applicationProgram(), application, group);
    const auto plainCopy = folder / "corvane-plain";
    std::filesystem::copy_file(integrationPrograms::applicationProgram(), plainCopy);

    const XvfbDisplay xvfb((folder / "xvfb.err").string());
    ASSERT_TRUE(xvfb.started()) << TempFolder::read(folder / "xvfb.err");
    const std::string display = xvfb.display();

    // The user's GTK settings name a module of the user's, which records the groups it ran with.
    const auto module = plant(integrationPrograms::plantedPlugin(), "libusermodule.so");
    const auto moduleRan = std::filesystem::path(module.string() + ".ran");
    for (const auto& sub : {".config", ".config/gtk-3.0"}) {
        std::filesystem::create_directory(attackerHome / sub);
        ASSERT_EQ(::chown((attackerHome / sub).c_str(), attackerUid, attackerUid), 0);
    }
    std::ofstream(attackerHome / ".config/gtk-3.0/settings.ini") << "[Settings]\ngtk-modules=" << module.string() << "\n";

    const auto mapped = [](pid_t pid) {
        return TempFolder::read("/proc/" + std::to_string(pid) + "/maps");
    };
    const auto windowShown = [&](pid_t pid) {
        ChildProcess search({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                            {{"DISPLAY", display}}, (folder / "xdotool.err").string());
        return search.wait(10s) == std::optional<int>(0);
    };
    const auto environmentFor = [&](const std::string& desktop) {
        return std::map<std::string, std::string>{
            {"DISPLAY", display},
            {"HOME", attackerHome.string()},
            {"XDG_CURRENT_DESKTOP", desktop},
            {"QT_QPA_PLATFORM", "xcb"},
            {"QT_QPA_PLATFORMTHEME", "gtk3"},
            {"TAVELIN_HELPER_SOCKET", helperSocket},
            {SMC_DEVICE_ENV, smcSocket},
        };
    };

    {
        SCOPED_TRACE("the copy without the setgid bit");
        auto plain = runAsAttacker({plainCopy.string()}, environmentFor("GNOME"));
        EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(moduleRan); }, 90s))
            << TempFolder::read(folder / "attacker.err");
        plain->signal(SIGTERM);
        plain->wait(30s);
    }

    // The desktops Qt names its GTK theme for, and one named after the plugin itself.
    for (const std::string desktop : {"GNOME", "XFCE", "gtk3"}) {
        SCOPED_TRACE(desktop);
        std::filesystem::remove(moduleRan);
        std::filesystem::remove(folder / "attacker.err");
        auto run = runAsAttacker({application.string()}, environmentFor(desktop));
        std::optional<int> ended;
        EXPECT_TRUE(waitUntil(
            [&] {
                ended = run->wait(0ms);
                return ended.has_value() || windowShown(run->pid());
            },
            90s));
        if (ended) {
            ADD_FAILURE() << "ended with status " << *ended << ": " << TempFolder::read(folder / "attacker.err");
            continue;
        }
        const std::string maps = mapped(run->pid());
        EXPECT_NE(maps.find("libQt6Gui"), std::string::npos);
        EXPECT_EQ(maps.find("libgtk-3"), std::string::npos);
        EXPECT_EQ(maps.find("platformthemes/"), std::string::npos) << "a theme plugin was loaded";
        EXPECT_EQ(maps.find(module.string()), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(moduleRan)) << TempFolder::read(moduleRan);
        EXPECT_NE(TempFolder::read(folder / "attacker.err").find("Started setgid"), std::string::npos)
            << TempFolder::read(folder / "attacker.err");
        run->signal(SIGTERM);
        run->wait(30s);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
