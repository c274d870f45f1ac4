/*
 * Starts smcsim as a separate process on a Unix socket in a temporary folder and talks to it
 * through csmc, so reads, writes, refusals and restarts cross a real connection. csmc finds the
 * socket through an environment variable and keeps its connection in process-wide state, which the
 * fixture clears before and after each test. Tests that start the device twice stop it in between,
 * since both runs use the same path. Its stderr goes to a file that the exit checks and failure
 * messages read.
 */
#include "fakes/SmcsimProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/hardware/FanControlSupport.h"
#include "app/hardware/HardwareProfile.h"
#include "app/hardware/LiveHardware.h"
#include "app/hardware/SensorCatalog.h"
#include "csmc/SMC.h"
#include "csmc/smc.h"
#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// smcsim as a real process on a temporary socket, reached through the csmc socket transport.
class SmcsimProcessTest : public ::testing::Test
{
protected:
    SmcsimProcessTest()
    {
        // The transport outlives a single test, so it is dropped before the variable is set; the
        // next csmc call then connects to the socket named here.
        smc_set_transport(nullptr, nullptr);
        ::setenv(SMC_DEVICE_ENV, socket().c_str(), 1);
    }
    ~SmcsimProcessTest() override
    {
        process.stop();
        smc_set_transport(nullptr, nullptr);
        ::unsetenv(SMC_DEVICE_ENV);
    }

    // Within the fixture this name hides the system call, which the tests must therefore write as
    // ::socket.
    std::string socket() const { return (folder / "smc.sock").string(); }
    std::string errors() const { return TempFolder::read(folder / "stderr"); }

    bool start(const std::string& profile, std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments{
            "--profile", SmcsimProcess::profilePath(profile), "--socket", socket(), "--load", "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return process.start(arguments, socket(), (folder / "stderr").string());
    }

    std::vector<std::string> writer() const { return {"--writer-uid", std::to_string(::getuid())}; }

    TempFolder folder;
    SmcsimProcess process;
};

TEST_F(SmcsimProcessTest, ReadsAndEnumeratesTheProfileThroughTheSocket)
{
    const std::string name = "two-fan-apple-silicon-laptop";
    const auto profile = HardwareProfile::decoded(TempFolder::read(SmcsimProcess::profilePath(name)));
    ASSERT_TRUE(profile) << profile.error().message;
    ASSERT_TRUE(start(name, writer())) << errors();

    for (const auto& [key, value] : profile->smc)
        EXPECT_EQ(smc_read_number(key.c_str()), value) << key;
    EXPECT_TRUE(std::isnan(smc_read_number("TZZZ")));
    // The device lists two keys that the profile does not hold, #KEY and the thermal pressure key.
    // Vectors compare in order, so the expected names are sorted to match what SMC::allKeys
    // returns.
    std::vector<std::string> expectedKeys = profile->allKeys();
    expectedKeys.push_back("#KEY");
    expectedKeys.push_back(SMC_THERMAL_PRESSURE_KEY);
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(smc_key_count(), expectedKeys.size());
    EXPECT_EQ(SMC::allKeys(), expectedKeys);
    EXPECT_EQ(SMC::hidTemperatures(), profile->hid);

    ASSERT_EQ(smc_write_number("Ftst", 1.0), 0);
    ASSERT_EQ(smc_write_number("F1Md", 1.0), 0);
    // Reading back matters because a write can return 0 and leave the value as it was, as the
    // unlock-stuck fault shows.
    EXPECT_EQ(smc_read_number("F1Md"), 1.0);
}

TEST_F(SmcsimProcessTest, GarbageOnTheSocketIsRefusedAndTheConnectionKeepsWorking)
{
    ASSERT_TRUE(start("fanless-apple-silicon-laptop")) << errors();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // One whole request of 0x77 bytes, which must be answered with a non-zero result, and then 30
    // bytes of a second request that is never finished.
    std::uint8_t garbage[SMC_PARAM_SIZE + 30];
    std::memset(garbage, 0x77, sizeof garbage);
    ASSERT_EQ(::send(fd, garbage, sizeof garbage, 0), static_cast<ssize_t>(sizeof garbage));
    smc_param reply{};
    ASSERT_EQ(::recv(fd, &reply, sizeof reply, MSG_WAITALL), static_cast<ssize_t>(sizeof reply));
    EXPECT_NE(reply.result, 0);
    ::close(fd); // mid-request: the device must shrug this off
    // These reads go over csmc's own connection, not fd, so they show that the half request harmed
    // no other client.
    EXPECT_EQ(smc_read_number("FNum"), 0.0);
    EXPECT_EQ(smc_read_number("Tp01"), 47.5);
}

TEST_F(SmcsimProcessTest, DiscoveryOverLiveHardwareMatchesTheProfileItself)
{
    const std::string name = "two-fan-apple-silicon-laptop";
    const auto profile = HardwareProfile::decoded(TempFolder::read(SmcsimProcess::profilePath(name)));
    ASSERT_TRUE(profile) << profile.error().message;
    ASSERT_TRUE(start(name)) << errors();
    const LiveHardware live;
    for (const bool showAllKeys : {false, true}) {
        SCOPED_TRACE(showAllKeys);
        const auto overLive = SensorCatalog::discoverWithMetadata(showAllKeys, live);
        EXPECT_EQ(overLive, SensorCatalog::discoverWithMetadata(showAllKeys, *profile));
        // Two empty catalogues would compare equal, so the match above counts only if something
        // was found.
        EXPECT_FALSE(overLive.descriptors.empty());
    }

    const auto captured = HardwareProfile::capture(live, profile->model, profile->architecture);
    // A capture holds just the keys starting with F or T, so the profile is cut down the same way.
    // The maps are compared whole: a surplus key fails like a lost one.
    std::map<std::string, double> fanAndTemperatureKeys;
    for (const auto& [key, value] : profile->smc)
        if (key[0] == 'F' || key[0] == 'T')
            fanAndTemperatureKeys[key] = value;
    EXPECT_EQ(captured.smc, fanAndTemperatureKeys);
    EXPECT_EQ(captured.hid, profile->hid);
}

TEST_F(SmcsimProcessTest, EachShippedProfileClassifiesAsIntended)
{
    const std::pair<std::string, FanControlSupport> cases[] = {
        {"two-fan-apple-silicon-laptop", FanControlSupport{FanControlSupport::ModeKeys{}}},
        {"fanless-apple-silicon-laptop", FanControlSupport{FanControlSupport::NoFans{}}},
        {"unknown-fan-controller", FanControlSupport{FanControlSupport::Unsupported{"fan 1 has no control register"}}},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        smc_set_transport(nullptr, nullptr); // a new device: forget the previous one's keys
        ASSERT_TRUE(start(name)) << errors();
        const LiveHardware live;
        EXPECT_EQ(FanControlSupport::classify([&](const std::string& key) { return live.number(key); }), expected);
        process.stop();
    }
}

// Runs a write attempt as an ordinary user in a child process (dropping root when the test runs as
// root, so the peer check really sees someone else); returns smc_write_number's answer.
int writeAsUser(uid_t uid, const std::string& folder)
{
    ::chmod(folder.c_str(), 0755);
    // The device judges the uid at the other end of the connection, and a process that has given
    // up root cannot take it back for later tests, so the write runs in a child.
    const pid_t pid = ::fork();
    if (pid == 0) {
        smc_set_transport(nullptr, nullptr); // a connection of our own, under the new uid
        // The group goes first: once setuid has given up root, setgid would be refused. Status 100
        // marks a failed drop and comes back as -100.
        if (::getuid() == 0 && (::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(100);
        // An exit status cannot be negative, so -1 travels as 1 and the parent turns it back; any
        // other failure travels as 2 and comes back as -2. _exit skips the test program's exit
        // handlers.
        const int result = smc_write_number("Ftst", 1.0);
        ::_exit(result == 0 ? 0 : result == -1 ? 1 : 2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return -99;
    return WEXITSTATUS(status) == 0 ? 0 : WEXITSTATUS(status) == 1 ? -1 : -WEXITSTATUS(status);
}

TEST_F(SmcsimProcessTest, OnlyRootAndTheWriterUidMayWrite)
{
    // Root would pass the check, so a run as root uses uid 65534 for the child; otherwise the
    // child keeps the uid it has.
    const uid_t user = ::getuid() == 0 ? 65534 : ::getuid();
    ASSERT_TRUE(start("two-fan-apple-silicon-laptop")) << errors();
    EXPECT_EQ(writeAsUser(user, folder.path().string()), -1);
    EXPECT_EQ(smc_read_number("Ftst"), 0.0);
    process.stop();

    ASSERT_TRUE(start("two-fan-apple-silicon-laptop", {"--writer-uid", std::to_string(user)})) << errors();
    EXPECT_EQ(writeAsUser(user, folder.path().string()), 0);
    smc_set_transport(nullptr, nullptr);
    EXPECT_EQ(smc_read_number("Ftst"), 1.0);
}

TEST_F(SmcsimProcessTest, DeviceRestartIsNotMistakenForMissingKeys)
{
    EXPECT_TRUE(std::isnan(smc_read_number("FNum"))); // nothing listening yet
    EXPECT_EQ(smc_open(), -1);
    ASSERT_TRUE(start("two-fan-apple-silicon-laptop", writer())) << errors();
    EXPECT_EQ(smc_open(), 0);
    EXPECT_EQ(smc_read_number("FNum"), 2.0);
    process.stop();
    // F0Mx is asked for the first time while the device is down. If this NaN were remembered as a
    // missing key, the read after the restart would give NaN instead of 5700.
    EXPECT_TRUE(std::isnan(smc_read_number("F0Mx")));
    EXPECT_TRUE(SMC::hidTemperatures().empty());
    ASSERT_TRUE(start("two-fan-apple-silicon-laptop", writer())) << errors();
    EXPECT_EQ(smc_read_number("F0Mx"), 5700.0);
    EXPECT_EQ(SMC::hidTemperatures().size(), 8u);
}

TEST_F(SmcsimProcessTest, FaultsGivenAtStartApply)
{
    ASSERT_TRUE(
        start("two-fan-apple-silicon-laptop", {"--writer-uid", std::to_string(::getuid()), "--fault", "unlock-stuck",
                                               "--fault", "dropout=Tp01", "--fault", "pressure=3"}))
        << errors();
    // The stuck unlock accepts the write with 0 yet leaves Ftst at 0; the dropout turns one key
    // into NaN; pressure=3 reads back as 3.0.
    EXPECT_EQ(smc_write_number("Ftst", 1.0), 0);
    EXPECT_EQ(smc_read_number("Ftst"), 0.0);
    EXPECT_TRUE(std::isnan(smc_read_number("Tp01")));
    EXPECT_EQ(smc_read_number(SMC_THERMAL_PRESSURE_KEY), 3.0);
}

TEST_F(SmcsimProcessTest, BadProfilesAndOptionsExitWithAMessage)
{
    const auto bad = folder.write("bad.json", R"({"schemaVersion":1,"model":"m","os":"1","architecture":"a",)"
                                              R"("origin":"o","smc":{"FNum":"two"},"hid":{}})");
    const std::string err = (folder / "stderr").string();
    EXPECT_EQ(SmcsimProcess::run({"--profile", bad.string(), "--socket", socket()}, err), 1);
    EXPECT_NE(errors().find("smc key \"FNum\" is not a number"), std::string::npos) << errors();

    // The same bad profile now gives 2, the status for wrong options, not 1: a missing option is
    // reported before the profile's contents are.
    EXPECT_EQ(SmcsimProcess::run({"--profile", bad.string()}, err), 2);
    EXPECT_NE(errors().find("--socket is required"), std::string::npos) << errors();
    EXPECT_EQ(SmcsimProcess::run({"--profile", SmcsimProcess::profilePath("fanless-apple-silicon-laptop"), "--socket",
                                  socket(), "--fault", "melt"},
                                 err),
              2);
    EXPECT_NE(errors().find("unknown fault \"melt\""), std::string::npos) << errors();

    // A path already taken by an ordinary file must be refused with the file left as it was,
    // rather than cleared away to make room for the socket.
    const auto notASocket = folder.write("plain-file", "keep me");
    EXPECT_EQ(SmcsimProcess::run({"--profile", SmcsimProcess::profilePath("fanless-apple-silicon-laptop"), "--socket",
                                  notASocket.string()},
                                 err),
              1);
    EXPECT_EQ(TempFolder::read(notASocket), "keep me");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
