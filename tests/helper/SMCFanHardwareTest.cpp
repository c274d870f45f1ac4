#include "helper/SMCFanHardware.h"

#include "FakeSmcKeys.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <future>
#include <limits>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;
using Writes = std::vector<std::string>;

class SMCFanHardwareTest : public testing::Test
{
protected:
    SMCFanHardwareTest()
    {
        smc.values = {{"FNum", 2}, {"Ftst", 0}, {"F0Md", 0}, {"F1Md", 0}, {"F0Mn", 1200}, {"F0Mx", 6000},
                      {"F0Tg", 0}, {"F1Tg", 0}};
    }

    bool markerExists() const { return std::filesystem::exists(marker); }

    int writesTo(const std::string& key) const
    {
        return static_cast<int>(std::count(smc.log.begin(), smc.log.end(), "write " + key + " 1"));
    }

    FakeSmcKeys smc;
    TempFolder folder;
    std::filesystem::path marker = folder / "helper.sock.control";
    int sleeps = 0;
    std::function<void()> duringSleep;
    // Virtual time: each wait moves it on.
    ManualMainQueue time;
    SMCFanHardware hardware {smc, marker, time.clock(), [this](std::chrono::milliseconds interval) {
                                 EXPECT_EQ(interval.count(), 100);
                                 ++sleeps;
                                 time.advanceBy(interval);
                                 if (duringSleep)
                                     duringSleep();
                             }};
};

TEST_F(SMCFanHardwareTest, ReadsCountAndBounds)
{
    EXPECT_EQ(hardware.fanCount(), 2);
    smc.values["FNum"] = 2.9;
    EXPECT_EQ(hardware.fanCount(), 2);
    smc.values["FNum"] = 1e300;
    EXPECT_EQ(hardware.fanCount(), std::numeric_limits<std::int64_t>::max());
    smc.values.erase("FNum");
    EXPECT_EQ(hardware.fanCount(), 0);

    EXPECT_EQ(hardware.bounds(0), (FanSpeedRange {1200, 6000}));
    EXPECT_EQ(hardware.bounds(1), std::nullopt);
    smc.values["F0Mn"] = 7000;
    EXPECT_EQ(hardware.bounds(0), std::nullopt);
}

TEST_F(SMCFanHardwareTest, ForcingUnlocksOnceAndReturningLocksAgain)
{
    ASSERT_TRUE(hardware.set(0, 2000));
    EXPECT_EQ(smc.writes(), (Writes {"write Ftst 1", "write F0Md 1", "write F0Tg 2000"}));
    EXPECT_TRUE(hardware.didUnlock());
    EXPECT_TRUE(markerExists());

    smc.log.clear();
    ASSERT_TRUE(hardware.set(1, 3000));
    EXPECT_EQ(smc.writes(), (Writes {"write F1Md 1", "write F1Tg 3000"}));

    smc.log.clear();
    ASSERT_TRUE(hardware.automatic(0));
    ASSERT_TRUE(hardware.automatic(1));
    EXPECT_EQ(smc.writes(), (Writes {"write F0Md 0", "write F1Md 0"}));
    EXPECT_EQ(sleeps, 2 * 15);

    smc.log.clear();
    ASSERT_TRUE(hardware.releaseManualUnlock());
    EXPECT_EQ(smc.writes(), (Writes {"write Ftst 0"}));
    EXPECT_FALSE(hardware.didUnlock());
    EXPECT_FALSE(markerExists());
}

TEST_F(SMCFanHardwareTest, FanAlreadyManualOnlyGetsItsTarget)
{
    smc.values["F0Md"] = 1;
    ASSERT_TRUE(hardware.set(0, 2500));
    EXPECT_EQ(smc.writes(), (Writes {"write F0Tg 2500"}));
    EXPECT_TRUE(markerExists());
    EXPECT_FALSE(hardware.didUnlock());
}

TEST_F(SMCFanHardwareTest, UnlockThatIsAlreadyOpenOrMissingIsNotWritten)
{
    for (const std::optional<double> unlock : {std::optional<double> {1}, std::optional<double> {}}) {
        SCOPED_TRACE(unlock ? "unlocked" : "no unlock key");
        if (unlock)
            smc.values["Ftst"] = *unlock;
        else
            smc.values.erase("Ftst");
        smc.log.clear();
        ASSERT_TRUE(hardware.set(0, 2000));
        ASSERT_TRUE(hardware.automatic(0));
        EXPECT_EQ(smc.writes(), (Writes {"write F0Md 1", "write F0Tg 2000", "write F0Md 0"}));
        EXPECT_FALSE(hardware.didUnlock());
        // Nothing to lock again: only the marker goes.
        ASSERT_TRUE(hardware.releaseManualUnlock());
        EXPECT_EQ(smc.writes().size(), 3U);
        EXPECT_FALSE(markerExists());
    }
}

TEST_F(SMCFanHardwareTest, QuickAnswerOnlyBeforeThisProcessUnlocked)
{
    for (const double mode : {0.0, 3.0}) {
        smc.values["F0Md"] = mode;
        EXPECT_TRUE(hardware.setAuto(0));
    }
    EXPECT_TRUE(smc.writes().empty());
    EXPECT_EQ(sleeps, 0);

    ASSERT_TRUE(hardware.set(1, 2000));
    smc.log.clear();
    smc.values["F0Md"] = 0;
    ASSERT_TRUE(hardware.setAuto(0));
    EXPECT_EQ(smc.writes(), (Writes {"write F0Md 0"}));
    EXPECT_EQ(sleeps, 15);
}

TEST_F(SMCFanHardwareTest, AutomaticConfirmationAcceptsThreeAndCatchesAFlipBack)
{
    smc.values["F0Md"] = 1;
    smc.values["Ftst"] = 1;
    smc.afterWrite = [this](const std::string& key, double value) {
        if (key == "F0Md" && value == 0)
            smc.values["F0Md"] = 3;
    };
    EXPECT_TRUE(hardware.setAuto(0));

    smc.values["F0Md"] = 1;
    // Confirmed at once, then the SMC takes the fan back on the fourth read of the stay check.
    smc.scriptedReads["F0Md"] = {1, 0, 0, 0, 0, 0, 1};
    EXPECT_FALSE(hardware.setAuto(0));
}

TEST_F(SMCFanHardwareTest, LowerCaseModeKeyWhenTheUpperOneIsMissing)
{
    smc.values.erase("F0Md");
    smc.values["F0md"] = 0;
    EXPECT_EQ(hardware.modeKey(0), "F0md");
    ASSERT_TRUE(hardware.set(0, 2000));
    EXPECT_EQ(smc.values["F0md"], 1);
    EXPECT_EQ(smc.values.count("F0Md"), 0U);
}

TEST_F(SMCFanHardwareTest, LegacyBitmaskForFansWithoutModeKey)
{
    smc.values.erase("F0Md");
    smc.values.erase("F1Md");
    smc.values["FS! "] = 2;
    ASSERT_TRUE(hardware.forceManual(0));
    EXPECT_EQ(smc.values["FS! "], 3);

    smc.values["FS! "] = 3;
    smc.log.clear();
    ASSERT_TRUE(hardware.setAuto(1));
    EXPECT_EQ(smc.writes(), (Writes {"write FS!  1"}));

    // The bit must read clear afterwards.
    smc.ignoredWrites = {"FS! "};
    EXPECT_FALSE(hardware.setAuto(0));
    smc.ignoredWrites.clear();

    smc.values["FS! "] = 70000;
    EXPECT_FALSE(hardware.forceManual(0));
    EXPECT_FALSE(hardware.setAuto(1));
    smc.values.erase("FS! ");
    EXPECT_FALSE(hardware.forceManual(0));
}

TEST_F(SMCFanHardwareTest, TimeoutsGiveUpAndKeepTheTrace)
{
    // The unlock never reads back as 1.
    smc.ignoredWrites = {"Ftst"};
    EXPECT_FALSE(hardware.set(0, 2000));
    EXPECT_EQ(sleeps, 99);
    EXPECT_EQ(smc.reads["Ftst"], 1 + 100);
    EXPECT_TRUE(hardware.didUnlock());
    EXPECT_TRUE(markerExists());

    // The mode never reads 1 under the unlock just made: 150 attempts, then give up.
    smc.ignoredWrites = {"F0Md"};
    smc.log.clear();
    sleeps = 0;
    EXPECT_FALSE(hardware.forceManual(0));
    EXPECT_EQ(smc.writes().size(), 1U + 150U);
    EXPECT_EQ(writesTo("F0Md"), 150);
    EXPECT_EQ(sleeps, 149);

    // Automatic never confirmed, and a refused unlock write.
    smc.values["F0Md"] = 1;
    EXPECT_FALSE(hardware.setAuto(0));
    smc.values["Ftst"] = 0;
    smc.refusedWrites = {"Ftst"};
    EXPECT_FALSE(hardware.setAuto(0));
    EXPECT_FALSE(hardware.releaseManualUnlock());
    EXPECT_TRUE(markerExists());
}

TEST_F(SMCFanHardwareTest, ReleaseWithoutUnlockOnlyRemovesTheMarker)
{
    folder.write("helper.sock.control", "");
    ASSERT_TRUE(hardware.releaseManualUnlock());
    EXPECT_TRUE(smc.writes().empty());
    EXPECT_FALSE(markerExists());
}

TEST_F(SMCFanHardwareTest, MarkerIsNeverFollowedThroughALink)
{
    const auto target = folder.write("victim", "keep");
    std::filesystem::create_symlink(target, marker);
    ASSERT_TRUE(hardware.set(0, 2000));
    EXPECT_EQ(TempFolder::read(target), "keep");
}

// The marker is made once and then only checked; one removed or swapped for a link behind the
// helper's back is made again by the next write, without following the link.
TEST_F(SMCFanHardwareTest, AMarkerRemovedWhileControllingIsMadeAgain)
{
    ASSERT_TRUE(hardware.set(0, 2000));
    std::filesystem::remove(marker);
    ASSERT_TRUE(hardware.set(0, 2100));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(marker)));

    const auto target = folder.write("victim", "keep");
    std::filesystem::remove(marker);
    std::filesystem::create_symlink(target, marker);
    ASSERT_TRUE(hardware.set(0, 2200));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(marker)));
    EXPECT_EQ(TempFolder::read(target), "keep");

    ASSERT_TRUE(hardware.automatic(0));
    ASSERT_TRUE(hardware.releaseManualUnlock());
    EXPECT_FALSE(markerExists());
    ASSERT_TRUE(hardware.set(0, 2000));
    EXPECT_TRUE(markerExists()) << "made again after a release";
}

// A FIFO at the marker's path must not hold the SMC lock for ever: the write goes through and the
// FIFO gives way to a regular marker.
TEST_F(SMCFanHardwareTest, MarkerNeverWaitsOnAFifo)
{
    ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
    auto forced = std::async(std::launch::async, [this] { return hardware.set(0, 2000); });
    if (forced.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go before failing.
        const int reader = ::open(marker.c_str(), O_RDONLY | O_NONBLOCK);
        forced.wait();
        ::close(reader);
        FAIL() << "blocked on the FIFO";
    }
    EXPECT_TRUE(forced.get());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(marker)));
}

// Once the SMC has let one fan into manual mode, a fan that will not go is refusing on its own: it
// gets a brief try, then a single attempt until its back-off (1 s, doubling) ends, never the 15 s
// that a fresh unlock may need.
TEST_F(SMCFanHardwareTest, AFanThatWillNotBeForcedBacksOffAlone)
{
    ASSERT_TRUE(hardware.set(0, 2000));
    smc.refusedWrites = {"F1Md"};
    struct Step
    {
        std::chrono::milliseconds after;
        int attempts;
    };
    // Back-offs of 1, 2 and 4 s after the three brief tries.
    const Step steps[] = {{0ms, 3},    {0ms, 1},    {800ms, 1},  {1000ms, 3},
                          {1000ms, 1}, {2000ms, 3}, {3000ms, 1}, {1000ms, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.after.count()) + " ms on");
        time.advanceBy(step.after);
        smc.log.clear();
        sleeps = 0;
        EXPECT_FALSE(hardware.set(1, 3000));
        EXPECT_EQ(writesTo("F1Md"), step.attempts);
        EXPECT_EQ(sleeps, step.attempts - 1);
    }
    EXPECT_TRUE(hardware.set(0, 2500)) << "the other fan is untouched by the refusals";

    // A fan that takes manual mode again starts afresh.
    smc.refusedWrites.clear();
    ASSERT_TRUE(hardware.set(1, 3000));
    smc.values["F1Md"] = 0;
    smc.refusedWrites = {"F1Md"};
    smc.log.clear();
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(writesTo("F1Md"), 3);
}

// A mode key that refuses every write leaves nothing to hand back on a fan this process never got
// into manual mode and that reads automatic; a fan it did force, or one reading manual, is not
// taken for returned.
TEST_F(SMCFanHardwareTest, RefusedHandBackOfAFanNeverForcedIsNoFailure)
{
    ASSERT_TRUE(hardware.set(0, 2000));
    smc.refusedWrites = {"F0Md", "F1Md"};
    sleeps = 0;
    EXPECT_TRUE(hardware.setAuto(1));
    EXPECT_EQ(sleeps, 0);
    smc.values["F1Md"] = 1;
    EXPECT_FALSE(hardware.setAuto(1));
    smc.values["F0Md"] = 0;
    EXPECT_FALSE(hardware.setAuto(0)) << "forced by this process: its return must be written";
}

// Right after this process unlocked, the SMC may need up to 15 s before it lets fans into manual
// mode: the first fan gets every attempt. Failing even so, it is never that patient again until
// it has been forced once.
TEST_F(SMCFanHardwareTest, PatientOnlyWhileAFreshUnlockSettles)
{
    smc.refusedWrites = {"F1Md"};
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(writesTo("F1Md"), 150);
    ASSERT_TRUE(hardware.releaseManualUnlock());

    for (const auto& [after, attempts] : {std::pair {0s, 1}, std::pair {2s, 3}}) {
        time.advanceBy(after);
        smc.log.clear();
        EXPECT_FALSE(hardware.set(1, 3000)) << "unlocked afresh";
        EXPECT_EQ(smc.log.front(), "write Ftst 1");
        EXPECT_EQ(writesTo("F1Md"), attempts);
        ASSERT_TRUE(hardware.releaseManualUnlock());
    }

    // Another fan forced under a fresh unlock settles it at once.
    ASSERT_TRUE(hardware.set(0, 2000));
    smc.refusedWrites = {"F0Md"};
    smc.values["F0Md"] = 0;
    smc.log.clear();
    EXPECT_FALSE(hardware.set(0, 2000));
    EXPECT_EQ(writesTo("F0Md"), 3);
}

// The waits between one fan's attempts let the daemon's lock go, so other requests run; once the
// daemon exits they keep it, and a wait that finds it exiting ends the attempts.
TEST_F(SMCFanHardwareTest, WaitsBetweenAttemptsLetTheLockGo)
{
    std::mutex lock;
    bool exiting = false;
    hardware.releaseBetweenAttempts(lock, [&] { return exiting; });
    int freeWaits = 0;
    duringSleep = [&] {
        // Another thread, as another connection would: this one holds the lock when it runs.
        const bool lockFree = std::async(std::launch::async, [&] {
                              if (!lock.try_lock())
                                  return false;
                              lock.unlock();
                              return true;
                          }).get();
        freeWaits += lockFree ? 1 : 0;
    };
    std::lock_guard held(lock);
    smc.refusedWrites = {"F1Md"};
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(sleeps, 149);
    EXPECT_EQ(freeWaits, 149);

    // Waits that find the daemon exiting end the attempts.
    time.advanceBy(60s);
    smc.log.clear();
    sleeps = 0;
    duringSleep = [&] { exiting = true; };
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(writesTo("F1Md"), 1);

    // While it exits, they keep the lock.
    time.advanceBy(60s);
    sleeps = 0;
    freeWaits = 0;
    duringSleep = [&] {
        freeWaits += std::async(std::launch::async, [&] {
                         if (!lock.try_lock())
                             return 0;
                         lock.unlock();
                         return 1;
                     }).get();
    };
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(freeWaits, 0);
}

// Cut short because the request's connection moved on, attempts are no refusal of the fan's: its
// next tries get the rest of the patience a fresh unlock allows, even once another fan has taken
// manual mode and the unlock is long settled.
TEST_F(SMCFanHardwareTest, AttemptsEndWhenTheRequestIsSuperseded)
{
    std::mutex lock;
    bool superseded = true;
    hardware.releaseBetweenAttempts(lock, [] { return false; }, [&] { return superseded; });
    std::lock_guard held(lock);
    smc.refusedWrites = {"F1Md"};
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(writesTo("F1Md"), 1);
    EXPECT_EQ(sleeps, 0);

    superseded = false;
    duringSleep = [&] { superseded = sleeps == 5; };
    smc.log.clear();
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(writesTo("F1Md"), 5) << "superseded while waiting";

    duringSleep = nullptr;
    superseded = false;
    ASSERT_TRUE(hardware.set(0, 2000));
    time.advanceBy(60s);
    smc.log.clear();
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(writesTo("F1Md"), 150 - 1 - 5);

    smc.log.clear();
    EXPECT_FALSE(hardware.set(1, 3000));
    EXPECT_EQ(writesTo("F1Md"), 1) << "refused after all its patience: backing off";
}

// An owned fan's return to automatic waits with the lock let go, and manual control stays unlocked
// while the return is watched (the fan may still flip back to manual). A fan nobody owns, or any
// fan once the daemon exits, keeps the lock.
TEST_F(SMCFanHardwareTest, AnOwnedFansReturnLetsTheLockGo)
{
    std::mutex lock;
    bool exiting = false;
    hardware.releaseBetweenAttempts(lock, [&] { return exiting; });
    int freeWaits = 0;
    int relocks = 0;
    duringSleep = [&] {
        // Another thread, as the daemon's cleanup would.
        std::async(std::launch::async, [&] {
            if (!lock.try_lock())
                return;
            ++freeWaits;
            relocks += hardware.lockWhenNoFanIsForced() ? 1 : 0;
            lock.unlock();
        }).get();
    };
    struct Case
    {
        const char* name;
        bool owned;
        bool exiting;
        int freeWaits;
    };
    for (const Case& c : {Case {"owned", true, false, 15}, Case {"nobody's", false, false, 0},
                          Case {"owned, exiting", true, true, 0}}) {
        SCOPED_TRACE(c.name);
        std::lock_guard held(lock);
        exiting = false;
        ASSERT_TRUE(hardware.set(0, 2000));
        exiting = c.exiting;
        sleeps = freeWaits = relocks = 0;
        EXPECT_TRUE(c.owned ? hardware.handBack(0) : hardware.setAuto(0));
        EXPECT_EQ(sleeps, 15);
        EXPECT_EQ(freeWaits, c.freeWaits);
        EXPECT_EQ(relocks, 0);
        EXPECT_EQ(smc.values["Ftst"], 1);
    }
    std::lock_guard held(lock);
    EXPECT_TRUE(hardware.lockWhenNoFanIsForced()) << "once the watch is over";
}

// A fan whose return is accepted but never shows is patient once (10 s), then backs off on its own
// like a fan refusing manual mode: 3 reads once its back-off has ended, a single read while it
// lasts. Its return is written every time, and one that succeeds starts it afresh.
TEST_F(SMCFanHardwareTest, AFanThatWillNotReturnBacksOffAlone)
{
    ASSERT_TRUE(hardware.set(0, 2000));
    ASSERT_TRUE(hardware.set(1, 2000));
    smc.ignoredWrites = {"F0Md"};
    struct Step
    {
        std::chrono::milliseconds after;
        int reads;
    };
    // Back-offs of 1, 2 and 4 s after each failure that was not backing off.
    const Step steps[] = {{0ms, 100},   {0ms, 1},    {800ms, 1},  {1000ms, 3},
                          {1000ms, 1},  {1100ms, 3}, {3000ms, 1}, {1100ms, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.after.count()) + " ms on");
        time.advanceBy(step.after);
        smc.log.clear();
        sleeps = 0;
        EXPECT_FALSE(hardware.handBack(0));
        EXPECT_EQ(smc.writes(), (Writes {"write F0Md 0"}));
        EXPECT_EQ(sleeps, step.reads - 1);
    }
    sleeps = 0;
    EXPECT_TRUE(hardware.handBack(1)) << "the other fan is untouched by the failures";
    EXPECT_EQ(sleeps, 15);

    // Returned once, it starts afresh.
    smc.ignoredWrites.clear();
    EXPECT_TRUE(hardware.automatic(0));
    ASSERT_TRUE(hardware.set(0, 2000));
    smc.ignoredWrites = {"F0Md"};
    sleeps = 0;
    EXPECT_FALSE(hardware.automatic(0));
    EXPECT_EQ(sleeps, 99);
}

// After an unlock that this process made, manual control is locked again as soon as no fan reads
// manual, even while a fan whose forcing failed is still owned; a forced fan, or one whose mode
// cannot be read, keeps it.
TEST_F(SMCFanHardwareTest, LocksAgainOnceNoFanIsForced)
{
    EXPECT_FALSE(hardware.lockWhenNoFanIsForced()) << "never unlocked";
    EXPECT_TRUE(smc.writes().empty());

    ASSERT_TRUE(hardware.set(0, 2000));
    EXPECT_FALSE(hardware.lockWhenNoFanIsForced());
    smc.values["F0Md"] = 0;
    smc.scriptedReads["F1Md"] = {0, std::nan("")};
    EXPECT_FALSE(hardware.lockWhenNoFanIsForced()) << "fan 1's mode could not be read";

    smc.log.clear();
    EXPECT_TRUE(hardware.lockWhenNoFanIsForced());
    EXPECT_EQ(smc.writes(), (Writes {"write Ftst 0"}));
    EXPECT_EQ(smc.values["Ftst"], 0);
    EXPECT_FALSE(hardware.didUnlock());
    EXPECT_TRUE(markerExists()) << "the marker is the processor's to remove";
    EXPECT_TRUE(hardware.setAuto(1)) << "the quick answer again";

    // A lock that does not take is not waited for: the daemon tries again each second.
    ASSERT_TRUE(hardware.set(0, 2000));
    smc.values["F0Md"] = 0;
    smc.ignoredWrites = {"Ftst"};
    sleeps = 0;
    EXPECT_FALSE(hardware.lockWhenNoFanIsForced());
    EXPECT_EQ(sleeps, 0);
    EXPECT_TRUE(hardware.didUnlock());
    smc.ignoredWrites.clear();
    EXPECT_TRUE(hardware.lockWhenNoFanIsForced());
}

TEST_F(SMCFanHardwareTest, RecoveryReturnsFansOnlyWhenTheMarkerExists)
{
    smc.values["F0Md"] = 1;
    smc.values["Ftst"] = 1;
    EXPECT_TRUE(hardware.recoverOrphanedControl());
    EXPECT_TRUE(smc.writes().empty());
    EXPECT_EQ(smc.values["F0Md"], 1);

    folder.write("helper.sock.control", "");
    EXPECT_TRUE(hardware.recoverOrphanedControl());
    EXPECT_EQ(smc.writes(), (Writes {"write F0Md 0", "write F1Md 0", "write Ftst 0"}));
    EXPECT_FALSE(markerExists());
    EXPECT_FALSE(hardware.didUnlock());
}

TEST_F(SMCFanHardwareTest, FailedRecoveryKeepsTheMarkerForTheNextTry)
{
    folder.write("helper.sock.control", "");
    smc.values["F0Md"] = 1;
    smc.refusedWrites = {"F0Md"};
    EXPECT_FALSE(hardware.recoverOrphanedControl());
    EXPECT_TRUE(markerExists());
    EXPECT_EQ(smc.values["F0Tg"], 6000) << "a fan left forced runs at its maximum until it is back";
    EXPECT_EQ(smc.values["F1Md"], 0);
    EXPECT_TRUE(hardware.didUnlock());

    // A broken fan count neither stops the recovery nor keeps it busy for ever.
    smc.refusedWrites.clear();
    smc.values["FNum"] = 4e9;
    smc.values["FS! "] = 0;
    EXPECT_TRUE(hardware.recoverOrphanedControl());
    EXPECT_EQ(smc.reads.count("F16Md"), 0U);
    EXPECT_FALSE(markerExists());

    folder.write("helper.sock.control", "");
    smc.values["FNum"] = std::nan("");
    smc.log.clear();
    EXPECT_TRUE(hardware.recoverOrphanedControl());
    EXPECT_EQ(smc.writes(), (Writes {"write Ftst 0"}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
