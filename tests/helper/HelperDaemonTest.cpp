#include "helper/HelperDaemon.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSmcKeys.h"
#include "FixedPeerAuthorizer.h"
#include "fakes/LineSocketClient.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// A daemon over two SMC fans held in memory, its cleanup timer on virtual time.
class HelperDaemonTest : public testing::Test
{
protected:
    HelperDaemonTest()
    {
        smc.values = {{"FNum", 2},    {"Ftst", 0},    {"F0Md", 0},    {"F1Md", 0}, {"F0Mn", 1200},
                      {"F0Mx", 6000}, {"F1Mn", 1200}, {"F1Mx", 6000}, {"F0Tg", 0}, {"F1Tg", 0}};
    }

    double key(const std::string& name)
    {
        std::lock_guard lock(daemon.smcLock());
        return smc.values[name];
    }

    bool waitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    TempFolder folder;
    std::string socketPath = (folder / "helper.sock").string();
    std::filesystem::path marker = socketPath + ".control";
    FakeSmcKeys smc;
    ManualMainQueue queue;
    // Waits take no time unless a test makes them; a test may hold them at a gate (members, so
    // that they outlive the daemon's threads).
    std::function<void()> duringSleep;
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateWaiting = false;
    bool gateOpen = false;

    // From now on every wait stops at the gate until it opens (bounded, so that a lock held
    // through the wait fails the test rather than hanging it).
    void holdWaitsAtTheGate()
    {
        duringSleep = [this] {
            std::unique_lock gate(gateMutex);
            gateWaiting = true;
            gateChanged.notify_all();
            gateChanged.wait_for(gate, 10s, [this] { return gateOpen; });
        };
    }
    void closeGate(bool open = false)
    {
        std::lock_guard gate(gateMutex);
        gateWaiting = false;
        gateOpen = open;
    }
    bool aWaitIsAtTheGate()
    {
        std::unique_lock gate(gateMutex);
        return gateChanged.wait_for(gate, 5s, [this] { return gateWaiting; });
    }
    void openGate()
    {
        {
            std::lock_guard gate(gateMutex);
            gateOpen = true;
        }
        gateChanged.notify_all();
    }
    SMCFanHardware hardware{smc, marker, queue.clock(), [this](std::chrono::milliseconds) {
                                if (duringSleep)
                                    duringSleep();
                            }};
    FixedPeerAuthorizer authorizer{true};
    HelperDaemon daemon{hardware, authorizer, queue, HelperServerOptions{socketPath}};
};

TEST_F(HelperDaemonTest, RecoversLeftoverControlBeforeTheSocketExists)
{
    folder.write("helper.sock.control", "");
    smc.values["F0Md"] = 1;
    smc.values["Ftst"] = 1;
    bool socketExistedDuringRecovery = false;
    smc.afterWrite = [&](const std::string&, double) {
        socketExistedDuringRecovery = socketExistedDuringRecovery || std::filesystem::exists(socketPath);
    };
    ASSERT_TRUE(daemon.start().has_value());
    EXPECT_FALSE(socketExistedDuringRecovery);
    EXPECT_EQ(smc.values["F0Md"], 0);
    EXPECT_EQ(smc.values["Ftst"], 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(daemon.orphanedControlPending());
}

TEST_F(HelperDaemonTest, WithoutMarkerNoFanIsTouched)
{
    smc.values["F0Md"] = 1;
    ASSERT_TRUE(daemon.start().has_value());
    EXPECT_TRUE(smc.log.empty());
    queue.advanceBy(3s);
    std::lock_guard lock(daemon.smcLock());
    EXPECT_TRUE(smc.log.empty());
}

TEST_F(HelperDaemonTest, FailedRecoveryIsRetriedByTheCleanupTimer)
{
    folder.write("helper.sock.control", "");
    smc.values["F0Md"] = 1;
    smc.refusedWrites = {"F0Md"};
    ASSERT_TRUE(daemon.start().has_value());
    EXPECT_TRUE(daemon.orphanedControlPending());
    EXPECT_TRUE(std::filesystem::exists(marker));

    {
        std::lock_guard lock(daemon.smcLock());
        smc.refusedWrites.clear();
    }
    queue.advanceBy(1s);
    EXPECT_FALSE(daemon.orphanedControlPending());
    EXPECT_EQ(key("F0Md"), 0);
    EXPECT_EQ(key("Ftst"), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// A recovery still pending after start-up leaves alone the fans live connections have taken
// since, and the unlock they need.
TEST_F(HelperDaemonTest, PendingRecoveryLeavesOwnedFansForced)
{
    folder.write("helper.sock.control", "");
    smc.values["F0Md"] = 1;
    smc.refusedWrites = {"F0Md"};
    ASSERT_TRUE(daemon.start().has_value());
    LineSocketClient owner(socketPath);
    ASSERT_EQ(owner.request("SET 1 3000"), "OK");
    {
        std::lock_guard lock(daemon.smcLock());
        smc.refusedWrites.clear();
    }
    queue.advanceBy(3s);
    EXPECT_FALSE(daemon.orphanedControlPending());
    EXPECT_EQ(key("F0Md"), 0);
    EXPECT_EQ(key("F1Md"), 1);
    EXPECT_EQ(key("Ftst"), 1);
    EXPECT_EQ(owner.request("AUTO 1"), "OK");
    EXPECT_EQ(key("Ftst"), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// A recovery that fails again on the first tick still locks manual control again: with no fan
// owned, the same tick undoes the unlock and removes the marker, and the next tick ends it.
TEST_F(HelperDaemonTest, RecoveryEndsOnceTheUnlockIsUndone)
{
    folder.write("helper.sock.control", "");
    smc.values["F0Md"] = 1;
    smc.refusedWrites = {"F0Md"};
    ASSERT_TRUE(daemon.start().has_value());
    queue.advanceBy(1s);
    EXPECT_EQ(key("Ftst"), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(daemon.orphanedControlPending());
    queue.advanceBy(1s);
    EXPECT_FALSE(daemon.orphanedControlPending());
}

TEST_F(HelperDaemonTest, ClosedConnectionsFanIsRetriedEverySecond)
{
    ASSERT_TRUE(daemon.start().has_value());
    {
        LineSocketClient client(socketPath);
        ASSERT_EQ(client.request("SET 0 3000"), "OK");
        EXPECT_EQ(key("F0Md"), 1);
        EXPECT_EQ(key("F0Tg"), 3000);
        EXPECT_TRUE(std::filesystem::exists(marker));
        std::lock_guard lock(daemon.smcLock());
        smc.refusedWrites = {"F0Md"};
    }
    // The close is handled on the connection's thread; its hand-back fails.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(daemon.smcLock());
        return std::count(smc.log.begin(), smc.log.end(), "write F0Md 0") >= 1;
    }));
    EXPECT_EQ(key("F0Md"), 1);

    {
        std::lock_guard lock(daemon.smcLock());
        smc.refusedWrites.clear();
    }
    queue.advanceBy(1s);
    EXPECT_EQ(key("F0Md"), 0);
    EXPECT_EQ(key("Ftst"), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::lock_guard lock(daemon.smcLock());
    EXPECT_TRUE(daemon.processor().owners().empty());
}

// A fan that will not take manual mode waits between its attempts with the SMC lock let go: other
// connections are answered and control their fans meanwhile.
TEST_F(HelperDaemonTest, AFanThatWillNotBeForcedHoldsUpNoOtherConnection)
{
    ASSERT_TRUE(daemon.start().has_value());
    smc.refusedWrites = {"F1Md"};
    holdWaitsAtTheGate();
    LineSocketClient stuck(socketPath);
    ASSERT_TRUE(stuck.send("SET 1 3000\n"));
    ASSERT_TRUE(aWaitIsAtTheGate());

    LineSocketClient other(socketPath);
    EXPECT_EQ(other.request("VERSION", 2s), "OK 2");
    EXPECT_EQ(other.request("SET 0 2000", 2s), "OK");
    EXPECT_EQ(other.request("AUTO 1", 2s), "ERR fan controlled by another connection");
    openGate();
    EXPECT_EQ(stuck.readLine(), "ERR fan write failed");
    EXPECT_EQ(key("F0Md"), 1);
    EXPECT_EQ(key("F0Tg"), 2000);
}

// An owned fan's return to automatic is watched with the SMC lock let go: another connection's
// safety response for its own fan is served meanwhile, and the fan being returned stays its
// owner's.
TEST_F(HelperDaemonTest, AReturnToAutomaticHoldsUpNoOtherConnection)
{
    ASSERT_TRUE(daemon.start().has_value());
    LineSocketClient returning(socketPath);
    ASSERT_EQ(returning.request("SET 1 3000"), "OK");
    holdWaitsAtTheGate();
    ASSERT_TRUE(returning.send("AUTO 1\n"));
    ASSERT_TRUE(aWaitIsAtTheGate());

    LineSocketClient other(socketPath);
    EXPECT_EQ(other.request("SET 0 6000", 2s), "OK");
    EXPECT_EQ(other.request("SET 1 6000", 2s), "ERR fan controlled by another connection");
    openGate();
    EXPECT_EQ(returning.readLine(), "OK");
    EXPECT_EQ(key("F0Tg"), 6000);
    EXPECT_EQ(key("F1Md"), 0);
}

// A connection that sends a hand-back behind a "SET" whose fan will not take manual mode, a request
// for another fan, or hangs up, does not wait for that fan's remaining attempts (the 150 of a fresh
// unlock); a request that is neither (a "VERSION", another "SET" of the same fan) does. Each try
// cut short leaves the rest of the 150 to the fan's next one, here after five cut after one attempt
// each.
TEST_F(HelperDaemonTest, AHandBackAnotherFansRequestOrHangUpEndsTheForcingAttemptsBeforeIt)
{
    ASSERT_TRUE(daemon.start().has_value());
    smc.refusedWrites = {"F1Md"};
    holdWaitsAtTheGate();
    struct Case
    {
        const char* behind; // null: hang up
        bool sentTogether;
        long attempts;
        std::vector<const char*> replies; // after the one to "SET 1 3000"
    };
    const Case cases[] = {{"AUTOALL\n", true, 1, {"OK"}},
                          {"AUTOALL\n", false, 1, {"OK"}},
                          {" AUTO\t0 \n", false, 1, {"OK"}},
                          {nullptr, false, 1, {}},
                          {"SET 0 2000\n", false, 1, {"OK"}},
                          // The rest of the patience, then a single attempt while the fan backs off.
                          {"VERSION\nSET +1 2500\n", false, 145 + 1, {"OK 2", "ERR fan write failed"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behind ? c.behind : "hang-up");
        {
            std::lock_guard lock(daemon.smcLock());
            smc.log.clear();
        }
        closeGate(c.sentTogether);
        LineSocketClient client(socketPath);
        ASSERT_TRUE(client.send(c.sentTogether ? "SET 1 3000\n" + std::string(c.behind) : "SET 1 3000\n"));
        if (!c.sentTogether) {
            ASSERT_TRUE(aWaitIsAtTheGate());
            if (c.behind)
                ASSERT_TRUE(client.send(c.behind));
            else
                client.close();
            openGate();
        }
        if (c.behind) {
            EXPECT_EQ(client.readLine(), "ERR fan write failed");
            for (const char* reply : c.replies)
                EXPECT_EQ(client.readLine(), reply);
        }
        client.close();
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(daemon.smcLock());
            return daemon.processor().owners().empty();
        }));
        std::lock_guard lock(daemon.smcLock());
        EXPECT_EQ(std::count(smc.log.begin(), smc.log.end(), "write F1Md 1"), c.attempts);
        EXPECT_EQ(smc.values["Ftst"], 0);
    }
}

// A connection's failed forcing leaves its fan owned while the hand-back is not confirmed; once no
// fan is forced, manual control is locked again within a tick, not when that connection ends.
TEST_F(HelperDaemonTest, ManualControlIsLockedAgainOnceNoFanIsForced)
{
    ASSERT_TRUE(daemon.start().has_value());
    LineSocketClient client(socketPath);
    {
        std::lock_guard lock(daemon.smcLock());
        smc.ignoredWrites = {"Ftst"}; // the unlock is stuck
    }
    EXPECT_EQ(client.request("SET 1 3000"), "ERR fan write failed");
    {
        std::lock_guard lock(daemon.smcLock());
        smc.ignoredWrites.clear();
        EXPECT_EQ(daemon.processor().owners().count(1), 1U);
    }
    ASSERT_EQ(client.request("SET 0 3000"), "OK");
    ASSERT_EQ(client.request("AUTO 0"), "OK");
    EXPECT_EQ(key("Ftst"), 1);
    EXPECT_EQ(key("F0Md"), 0);
    EXPECT_EQ(key("F1Md"), 0);

    queue.advanceBy(1s);
    EXPECT_EQ(key("Ftst"), 0);
    EXPECT_EQ(client.request("AUTO 1"), "OK");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(HelperDaemonTest, TerminateReturnsEveryOwnedFan)
{
    ASSERT_TRUE(daemon.start().has_value());
    LineSocketClient first(socketPath);
    LineSocketClient second(socketPath);
    ASSERT_EQ(first.request("SET 0 3000"), "OK");
    ASSERT_EQ(second.request("SET 1 2500"), "OK");

    daemon.terminate();
    EXPECT_EQ(smc.values["F0Md"], 0);
    EXPECT_EQ(smc.values["F1Md"], 0);
    EXPECT_EQ(smc.values["Ftst"], 0);
    EXPECT_TRUE(daemon.processor().owners().empty());
    // The lock stays taken: a request arriving now is never handled.
    EXPECT_TRUE(first.send("SET 0 3000\n"));
    EXPECT_EQ(first.readLine(200ms), std::nullopt);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
