/*
 * Checks the poller's rules against an in-memory machine: what is learned once, what is read on
 * each poll, and how missing values spread to aggregates. A test edits the shared FakeMachine, and
 * FakeReader serves those values to the poller, whose reads happen on a thread of its own. Results
 * come back through the manual queue, so pollOnce() has to run it. The order of edits matters,
 * because a key removed before the first read is unknown to the poller while one removed later
 * counts as lost.
 */
#include "app/hardware/HardwarePoller.h"

#include <cmath>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/control/HardwarePolling.h"
#include "app/control/HelperMigrationSafety.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// A machine whose keys the test changes between polls; counts reads per key.
struct FakeMachine
{
    // The poll thread reads these maps while the test thread changes them, so the reader and set()
    // take this lock.
    std::mutex mutex;
    std::map<std::string, double> smc;
    std::map<std::string, double> hid;
    std::map<std::string, int> reads;
    // Only number() records its thread; listing keys or reading HID temperatures leaves no trace
    // here.
    std::set<std::thread::id> readingThreads;
    // Filters are kept in call order, and an empty optional stands for a cleared filter. Tests
    // look at the first and last entries to see what discovery asked for and what later polls are
    // left with.
    std::vector<std::optional<std::set<std::string>>> hidFilters;
    bool answering = true; // false: a device that cannot be reached answers nothing at all

    // An empty value erases the key, so the next read finds it missing instead of zero.
    void set(const std::string& key, std::optional<double> value)
    {
        std::lock_guard lock(mutex);
        if (value) {
            smc[key] = *value;
        } else {
            smc.erase(key);
        }
    }
};

class FakeReader final : public HardwareReader
{
public:
    explicit FakeReader(std::shared_ptr<FakeMachine> machine)
        : m_machine(std::move(machine))
    {
    }
    std::optional<double> number(const std::string& key) const override
    {
        std::lock_guard lock(m_machine->mutex);
        // The attempt is counted before the answer is known, so reads of missing keys and of a
        // silent device count too.
        ++m_machine->reads[key];
        m_machine->readingThreads.insert(std::this_thread::get_id());
        if (!m_machine->answering) {
            return std::nullopt;
        }
        const auto it = m_machine->smc.find(key);
        return it == m_machine->smc.end() ? std::nullopt : std::optional<double>(it->second);
    }
    std::vector<std::string> allKeys() const override
    {
        std::lock_guard lock(m_machine->mutex);
        std::vector<std::string> keys;
        if (!m_machine->answering) {
            return keys;
        }
        for (const auto& [key, value] : m_machine->smc) {
            keys.push_back(key);
        }
        return keys;
    }
    // Returns all HID values whatever filter was set. Tests of filtering therefore have to look at
    // hidFilters, not at these results.
    std::map<std::string, double> hidTemperatures() const override
    {
        std::lock_guard lock(m_machine->mutex);
        return m_machine->answering ? m_machine->hid : std::map<std::string, double>{};
    }
    bool answers() const override
    {
        std::lock_guard lock(m_machine->mutex);
        return m_machine->answering;
    }
    void setHIDWanted(const std::optional<std::set<std::string>>& names) const override
    {
        std::lock_guard lock(m_machine->mutex);
        m_machine->hidFilters.push_back(names);
    }

private:
    std::shared_ptr<FakeMachine> m_machine;
};

class HardwarePollerTest : public ::testing::Test
{
protected:
    // Each poller gets a new reader over the same machine, so a second poller starts without
    // learned state but sees the current keys. The clock comes from the manual queue, which lets a
    // test choose the time between samples.
    std::unique_ptr<HardwarePoller> makePoller(ProcessSampler::RunningAppLookup lookup = nullptr)
    {
        HardwarePoller::Environment environment;
        environment.systemRoot = root.path();
        environment.ownPid = 1;
        environment.runningApps = std::move(lookup);
        return std::make_unique<HardwarePoller>(std::make_unique<FakeReader>(machine), queue, queue.clock(),
                                                std::move(environment));
    }

    HardwareReading pollOnce(HardwarePoller& poller)
    {
        std::optional<HardwareReading> reading;
        poller.poll([&](HardwareReading r) { reading = std::move(r); });
        EXPECT_TRUE(queue.runUntil([&] { return reading.has_value(); }));
        // After a timeout the caller gets an empty reading, so its own checks fail instead of an
        // empty optional being read.
        return reading.value_or(HardwareReading{});
    }

    static const Sensor* find(const HardwareReading& reading, const std::string& id)
    {
        for (const auto& s : reading.sensors) {
            if (s.id == id) {
                return &s;
            }
        }
        return nullptr;
    }

    ManualMainQueue queue;
    TempFolder root;
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
};

TEST_F(HardwarePollerTest, NamesFansAndReadsTheirModes)
{
    struct Case
    {
        const char* label;
        std::map<std::string, double> keys;
        std::vector<std::string> names;
        std::vector<bool> forced;
    };
    // Bit n of the mask stands for fan n, so a mask of 2 forces the second fan only. A mode key
    // decides for its own fan and the mask still serves the others: with F0Md at 1 and a mask of
    // 2, the first fan is forced by its key and the second by the mask. A count of 17 or NaN gives
    // no fans at all, not a shortened list.
    const Case cases[] = {
        {"two fans", {{"FNum", 2}, {"F0Md", 0}, {"F1Md", 1}}, {"Left Fan", "Right Fan"}, {false, true}},
        {"one fan, lower-case mode key", {{"FNum", 1}, {"F0md", 1}}, {"Fan"}, {true}},
        {"three fans, legacy mask", {{"FNum", 3}, {"FS! ", 2}}, {"Fan 1", "Fan 2", "Fan 3"}, {false, true, false}},
        {"mode key beats the mask", {{"FNum", 2}, {"FS! ", 2}, {"F0Md", 1}}, {"Left Fan", "Right Fan"}, {true, true}},
        {"garbage mask", {{"FNum", 2}, {"FS! ", 70000}}, {"Left Fan", "Right Fan"}, {false, false}},
        {"fan count out of range", {{"FNum", 17}}, {}, {}},
        {"fan count not finite", {{"FNum", NAN}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            std::lock_guard lock(machine->mutex);
            machine->smc = c.keys;
            machine->reads.clear();
        }
        // The fan list is learned by a poller's first read, so each case needs a new one.
        auto poller = makePoller();
        const auto reading = poller->initialRead(false);
        std::vector<std::string> names;
        std::vector<bool> forced;
        for (const auto& fan : reading.fans) {
            names.push_back(fan.name);
            forced.push_back(fan.isForced);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(forced, c.forced);
        EXPECT_LE(machine->reads["FS! "], 1) << "the mask is read at most once per poll";
    }
}

TEST_F(HardwarePollerTest, FanLimitsAndSupportAreReadOnce)
{
    machine->smc = {{"FNum", 1}, {"F0Mn", 1200}, {"F0Mx", 5700}, {"F0Ac", 1500}, {"F0Md", 0}};
    auto poller = makePoller();
    auto reading = poller->initialRead(false);
    ASSERT_EQ(reading.fans.size(), 1u);
    // The fields after the name are minimum, maximum, current and target speed, then the forced
    // flag. No target key was set, hence the 0.
    EXPECT_EQ(reading.fans[0], (Fan{0, "Fan", 1200, 5700, 1500, 0, false})) << "an unreadable target counts as 0";
    EXPECT_TRUE(reading.support.isModeKeys());

    // The limit and the count both change after the first read, and neither may show up in the
    // next reading. The current speed is read again on each poll, so removing its key turns 1500
    // into 0.
    const int limitReads = machine->reads["F0Mx"];
    machine->set("F0Mx", 9000);
    machine->set("FNum", 2);
    machine->set("F0Ac", std::nullopt);
    reading = pollOnce(*poller);
    ASSERT_EQ(reading.fans.size(), 1u) << "the fan list is fixed by the first read";
    EXPECT_EQ(reading.fans[0].maxRPM, 5700);
    EXPECT_EQ(reading.fans[0].currentRPM, 0);
    EXPECT_EQ(machine->reads["F0Mx"], limitReads);
    EXPECT_TRUE(reading.support.isModeKeys());

    // This device answers but has no fan count, which the poller takes as final. A device that
    // does not answer at all is treated differently and is learned later.
    machine->smc = {};
    auto late = makePoller();
    EXPECT_TRUE(late->initialRead(false).fans.empty());
    machine->set("FNum", 1);
    EXPECT_TRUE(pollOnce(*late).fans.empty()) << "a count unreadable at first leaves no fans for good";
}

// The launch takes its first reading while the rest is composed: the controller's initial read
// takes it when its flag matches, and discovers again when it does not.
TEST_F(HardwarePollerTest, APrefetchedFirstReadingServesTheInitialReadWithTheSameFlag)
{
    for (const bool sameFlag : {true, false}) {
        SCOPED_TRACE(sameFlag ? "same flag" : "other flag");
        machine->smc = {{"FNum", 1}, {"F0Mn", 1200}, {"F0Mx", 5700}, {"F0Ac", 1500}, {"F0Md", 0}};
        auto poller = makePoller();
        poller->prefetchInitialRead(false);
        std::promise<void> prefetched;
        // This read waits its turn behind the prefetch on the poll queue, so its signal proves
        // that the prefetch has finished. Without the wait, the new speed could be set before the
        // prefetch had read the old one.
        poller->readBetweenPolls([&](const HardwareReader&) { prefetched.set_value(); });
        prefetched.get_future().wait();
        machine->set("F0Ac", 2500);

        const auto reading = poller->initialRead(!sameFlag);
        ASSERT_EQ(reading.fans.size(), 1u);
        // With the same flag the stored reading is used and still shows 1500. With the other flag
        // the machine is read again and shows the 2500 set in between.
        EXPECT_EQ(reading.fans[0].currentRPM, sameFlag ? 1500 : 2500);
    }
}

TEST_F(HardwarePollerTest, LearnsTheMachineOnceADeviceUnreachableAtStartAnswers)
{
    machine->smc = {{"FNum", 2}, {"F0Mn", 1200}, {"F0Mx", 5700}, {"F1Mn", 1200}, {"F1Mx", 6200},
                    {"F0Md", 0}, {"F1Md", 0},    {"TC0C", 50},   {"TC1C", 60}};
    // With this off, reads find nothing and answers() is false. That second signal is what tells
    // an unreachable device from one without fans.
    machine->answering = false;
    auto poller = makePoller();
    auto reading = poller->initialRead(false);
    EXPECT_TRUE(reading.fans.empty());
    EXPECT_TRUE(reading.sensors.empty());
    EXPECT_EQ(reading.support, FanControlSupport{FanControlSupport::NoFans{}});
    EXPECT_TRUE(pollOnce(*poller).fans.empty()) << "still silent";

    machine->answering = true;
    reading = pollOnce(*poller);
    ASSERT_EQ(reading.fans.size(), 2u);
    EXPECT_EQ(reading.fans[1].name, "Right Fan");
    EXPECT_EQ(reading.fans[1].maxRPM, 6200);
    EXPECT_TRUE(reading.support.isModeKeys());
    ASSERT_NE(find(reading, "cpu.max"), nullptr) << "sensors are discovered again too";
    // The aggregate takes the hotter of the two processor keys, 60 against 50.
    EXPECT_EQ(find(reading, "cpu.max")->value, 60);
    EXPECT_EQ(reading.presentSensorIDs.count("cpu.max"), 1u);

    // Learned once: a device that goes quiet later keeps the machine it described.
    machine->answering = false;
    EXPECT_EQ(pollOnce(*poller).fans.size(), 2u);
    machine->answering = true;
    // Only the difference matters, because the failed reads and the learning above have already
    // raised this counter.
    const int countReads = machine->reads["FNum"];
    EXPECT_EQ(pollOnce(*poller).fans.size(), 2u);
    EXPECT_EQ(machine->reads["FNum"], countReads + 1) << "only the per-poll fan count, no new classification";
}

TEST_F(HardwarePollerTest, SensorsDropOutAndDegradeTheirAggregates)
{
    machine->smc = {{"TC0C", 50}, {"TC1C", 60}, {"TM0P", 40}, {"Tg05", 30}};
    auto poller = makePoller();
    auto reading = poller->initialRead(false);
    EXPECT_TRUE(reading.degradedAggregates.empty());
    ASSERT_NE(find(reading, "cpu.max"), nullptr);
    EXPECT_EQ(find(reading, "cpu.max")->value, 60);
    EXPECT_EQ(reading.presentSensorIDs.count("smc:TM0P"), 1u);

    // Both limits are exclusive: exactly 1 or 130 drops the sensor, while 1.01 and 129.9 keep it.
    const std::pair<double, bool> edges[] = {{1, false}, {130, false}, {1.01, true}, {129.9, true}};
    for (const auto& [value, kept] : edges) {
        SCOPED_TRACE(value);
        machine->set("TM0P", value);
        EXPECT_EQ(find(pollOnce(*poller), "smc:TM0P") != nullptr, kept);
    }
    // Graphics readings need at least 10 to count, and 10 itself is accepted. Tg05 is the only
    // graphics key here, so at 9.9 gpu.max has no input left and is both absent and degraded. The
    // loop ends on 10, which keeps gpu.max out of the degraded set checked below.
    const std::pair<double, bool> gpuEdges[] = {{9.9, false}, {10, true}};
    for (const auto& [value, kept] : gpuEdges) {
        SCOPED_TRACE(value);
        machine->set("Tg05", value);
        const auto r = pollOnce(*poller);
        EXPECT_EQ(find(r, "gpu.max") != nullptr, kept);
        EXPECT_EQ(r.degradedAggregates.count("gpu.max") == 0, kept);
    }

    // Losing the 60 degree key leaves cpu.max with the 50 of TC0C. chip.max is degraded too, as it
    // is built on cpu.max.
    machine->set("TC1C", std::nullopt);
    {
        std::lock_guard lock(machine->mutex);
        // Cleared so that the count for TC0C covers the next poll alone.
        machine->reads.clear();
    }
    reading = pollOnce(*poller);
    EXPECT_EQ(reading.degradedAggregates, (std::set<std::string>{"chip.max", "cpu.max"}));
    EXPECT_EQ(find(reading, "cpu.max")->value, 50) << "the aggregate goes on with what it has";
    EXPECT_EQ(find(reading, "smc:TC1C"), nullptr);
    EXPECT_EQ(machine->reads["TC0C"], 1) << "one device read per key and poll";
    EXPECT_EQ(reading.presentSensorIDs.count("smc:TM0P"), 1u) << "presence comes from discovery, not from this read";
}

TEST_F(HardwarePollerTest, JudgesAColdIdleGraphicsProcessorPowerGated)
{
    struct Case
    {
        const char* label;
        double gpuLeaf;
        const char* busyPercent;
        bool cpuDegraded;
        bool gated;
    };
    // The first case meets every condition for a gated processor: a leaf at 5, too cold to count,
    // a load of 3 percent and healthy processor sensors. Each later case breaks one of them, with
    // a load of 6, a leaf at -25, a lost processor key or no load file. The missing graphics value
    // then counts as degradation.
    const Case cases[] = {
        {"cold and idle", 5, "3", false, true},       {"busy", 5, "6", false, false},
        {"implausibly cold", -25, "3", false, false}, {"processor degraded", 5, "3", true, false},
        {"load unknown", 5, nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The load file of an earlier case would otherwise give the last case a known load.
        std::filesystem::remove_all(root / "sys");
        if (c.busyPercent != nullptr) {
            root.write("sys/class/drm/card0/device/gpu_busy_percent", c.busyPercent);
        }
        machine->smc = {{"TC0C", 50}, {"TC1C", 55}, {"Tg05", c.gpuLeaf}, {"Tg0D", c.gpuLeaf}};
        auto poller = makePoller();
        poller->initialRead(false);
        // The key goes only after discovery, so the poller knows the sensor and reports it as
        // lost. Removed earlier, it would not have been an expected input.
        if (c.cpuDegraded) {
            machine->set("TC1C", std::nullopt);
        }
        const auto reading = pollOnce(*poller);
        EXPECT_EQ(reading.gpuPowerGated, c.gated);
        // A gated processor is cold for a good reason, so gpu.max is not reported as degraded and
        // chip.max stops listing it as an input. In the other cases both aggregates are degraded
        // and both inputs stay listed.
        EXPECT_EQ(reading.degradedAggregates.count("gpu.max"), c.gated ? 0u : 1u);
        EXPECT_EQ(reading.degradedAggregates.count("chip.max"), c.gated ? 0u : 1u);
        const auto expectedChip =
            c.gated ? std::vector<std::string>{"cpu.max"} : std::vector<std::string>{"cpu.max", "gpu.max"};
        EXPECT_EQ(reading.aggregateInputs.at("chip.max"), expectedChip);
        // Only the first two cases pass this condition; the others say nothing here about the
        // load.
        if (c.busyPercent != nullptr && c.gpuLeaf > -20 && !c.cpuDegraded) {
            EXPECT_TRUE(reading.stats.gpuLoad.has_value()) << "the fresh graphics reading lands in the snapshot";
        }
    }
}

TEST_F(HardwarePollerTest, AnOverlappingPollIsSkipped)
{
    machine->smc = {{"FNum", 1}};
    auto poller = makePoller();
    int first = 0;
    int second = 0;
    // Starts as true so that the later check passes only if the completion ran and found the
    // poller free. The busy state has to end before the completion is called.
    bool busyInCompletion = true;
    poller->poll([&](HardwareReading) {
        ++first;
        busyInCompletion = poller->isBusy();
    });
    poller->poll([&](HardwareReading) { ++second; });
    ASSERT_TRUE(queue.runUntil([&] { return first == 1; }));
    queue.runUntilIdle();
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(busyInCompletion);
    // A further poll still completes, so the skipped one did not block the poller, and the first
    // completion is not called again.
    pollOnce(*poller);
    EXPECT_EQ(first, 1);
}

TEST_F(HardwarePollerTest, ProcessRowsFollowTheSamplingSwitch)
{
    // CPU time in the stat file is counted in clock ticks, whose rate depends on the system. Using
    // hz ticks for one second keeps the expected percentage the same everywhere.
    const auto hz = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    // The tick count goes in the user time field. The start time stays at 5, so successive samples
    // describe the same process.
    const auto busy = [&](std::uint64_t ticks) {
        root.write("proc/77/stat",
                   "77 (worker) R 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(ticks) + " 0 0 0 20 0 1 0 5 0 9\n");
    };
    root.write("proc/stat", "cpu 1 1 1 1\nbtime 1700000000\n");
    busy(0);
    // The lookup needs the poller it is about to be passed to, so the pointer is filled in after
    // construction and before the first poll.
    HardwarePoller* self = nullptr;
    bool switchOffInside = false;
    auto poller = makePoller([&](std::int32_t) -> std::optional<ProcessSampler::RunningApp> {
        if (switchOffInside) {
            self->setProcessSampling(false);
        }
        return std::nullopt;
    });
    self = poller.get();

    const auto g0 = poller->visibilityGeneration();
    EXPECT_EQ(g0, 1u);
    EXPECT_TRUE(pollOnce(*poller).topProcesses.empty()) << "sampling starts off";
    poller->setProcessSampling(true);
    poller->setProcessSampling(true);
    EXPECT_EQ(poller->visibilityGeneration(), 2u) << "only a change moves the generation";

    auto reading = pollOnce(*poller);
    EXPECT_TRUE(reading.topProcesses.empty()) << "the first sample is the baseline";
    EXPECT_EQ(reading.visibilityGeneration, 2u);
    queue.advanceBy(2s);
    busy(hz);
    reading = pollOnce(*poller);
    ASSERT_EQ(reading.topProcesses.size(), 1u);
    EXPECT_EQ(reading.topProcesses[0].name, "worker");
    // One second of CPU time over the two seconds the clock advanced makes 50 percent.
    EXPECT_DOUBLE_EQ(reading.topProcesses[0].cpuPercent, 50);

    queue.advanceBy(2s);
    busy(2 * hz);
    // Sampling is now switched off from inside the lookup, while a poll is under way. The reading
    // keeps generation 2 from its start while the poller moves on to 3, and that mismatch is why
    // its rows are dropped.
    switchOffInside = true;
    reading = pollOnce(*poller);
    EXPECT_TRUE(reading.topProcesses.empty()) << "rows sampled across a switch are dropped";
    EXPECT_EQ(reading.visibilityGeneration, 2u);
    EXPECT_EQ(poller->visibilityGeneration(), 3u);
}

TEST_F(HardwarePollerTest, RediscoversAndCapturesWithTheHidFilterRestored)
{
    machine->smc = {{"FNum", 0}, {"TC0C", 50}, {"TZ9Z", 45}, {"PSTR", 5}};
    machine->hid = {{"PMU tdie1", 40}, {"NAND CH0 temp", 35}, {"unused", 30}};
    auto poller = makePoller();
    auto reading = poller->initialRead(false);
    // The first filter on record is the cleared one used by discovery. The last names just the two
    // sensors in use, so later polls need not ask for "unused".
    EXPECT_EQ(machine->hidFilters.front(), std::nullopt) << "discovery sees every service";
    const std::set<std::string> wanted{"NAND CH0 temp", "PMU tdie1"};
    EXPECT_EQ(machine->hidFilters.back(), wanted);
    EXPECT_EQ(find(reading, "smc:TZ9Z"), nullptr);

    std::optional<HardwareReading> rediscovered;
    // The flag is the difference from the first read: with true, the key TZ9Z is listed as well
    // and lands in the group for others.
    poller->rediscover(true, [&](HardwareReading r) { rediscovered = std::move(r); });
    ASSERT_TRUE(queue.runUntil([&] { return rediscovered.has_value(); }));
    ASSERT_NE(find(*rediscovered, "smc:TZ9Z"), nullptr);
    EXPECT_EQ(find(*rediscovered, "smc:TZ9Z")->group, SensorGroup::other);

    const auto profile = poller->captureProfile();
    // The profile keeps fan and temperature keys, including a fan count of 0, and leaves out PSTR.
    EXPECT_EQ(profile.smc, (std::map<std::string, double>{{"FNum", 0}, {"TC0C", 50}, {"TZ9Z", 45}}));
    EXPECT_EQ(profile.hid.size(), 3u);
    EXPECT_EQ(machine->hidFilters.back(), wanted) << "capturing clears the filter; polls want it back";
}

TEST(HardwareReadingTest, AppendsHistorySeries)
{
    const WallTime t0 = WallTime(std::chrono::seconds(1'800'000'000));
    // The capacity is half an hour divided by the interval: 1800 / 2 gives 900 and 1800 / 3 gives
    // 600. It stays between 180 and 3600, so 0.2 s gives 3600 instead of 9000 and 20 s gives 180
    // instead of 90. An interval that is not a number is treated like 2 s.
    const std::pair<double, std::size_t> capacities[] = {{2, 900}, {0.2, 3600}, {20, 180}, {NAN, 900}, {3, 600}};
    for (const auto& [interval, capacity] : capacities) {
        SCOPED_TRACE(interval);
        HardwareReading reading;
        SeriesMap<History> history;
        reading.appendHistory(history, t0, interval);
        // An empty reading still adds the thermal state, which always has a value, while absent
        // numbers create no series.
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history.at("sys.thermal").capacity, capacity);
    }

    HardwareReading reading;
    reading.fans = {Fan{1, "Right Fan", 1000, 6000, 2500, 2500, false}};
    reading.sensors = {Sensor{"cpu.max", "CPU Hottest", SensorGroup::cpu, 61.5}};
    reading.stats.cpuLoad = 0.25;
    reading.stats.gpuLoad = 0.5;
    reading.stats.systemPower = 12;
    reading.stats.memoryUsed = 2.0 * 1024 * 1024 * 1024;
    reading.stats.swapTotal = 0;
    reading.stats.batteryPower = -7;
    reading.stats.batteryPercent = 80;
    reading.stats.thermalState = ThermalState::serious;
    SeriesMap<History> history;
    reading.appendHistory(history, t0, 2);
    reading.appendHistory(history, t0 + 2s, 2);
    // Loads become percentages, so 0.25 is stored as 25, and memory is stored in GiB. The fan
    // series is named after the fan's own index 1, not its position 0 in the list. A negative
    // battery power keeps its sign.
    const std::map<std::string, double> expected = {
        {"fan.1", 2500}, {"cpu.max", 61.5}, {"sys.cpu", 25},     {"sys.gpu", 50},    {"sys.power", 12},
        {"sys.mem", 2},  {"sys.batt", -7},  {"sys.battpct", 80}, {"sys.thermal", 2},
    };
    ASSERT_EQ(history.size(), expected.size()) << "no swap series without swap";
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        // Asking for five values returns the two that exist, one for each append.
        EXPECT_EQ(history.at(key).recentValues(5), (std::vector<double>{value, value}));
    }
}

// The SMC layer serves one caller at a time: the installer's direct check reads on the poll
// queue's own thread, never on the caller's, and answers there.
TEST_F(HardwarePollerTest, MigrationCheckReadsTheSmcOnThePollQueue)
{
    machine->set("FNum", 2);
    machine->set("F0Md", 0);
    machine->set("F1Md", 1);
    HardwarePollerAdapter poller(makePoller());
    std::optional<HardwareReading> reading;
    poller.poll([&](HardwareReading r) { reading = std::move(r); });
    ASSERT_TRUE(queue.runUntil([&] { return reading.has_value(); }));
    std::set<std::thread::id> pollThreads;
    {
        std::lock_guard lock(machine->mutex);
        // The set is taken and emptied in one step, so the last check sees only threads that read
        // for the migration check.
        pollThreads = std::exchange(machine->readingThreads, {});
    }
    ASSERT_EQ(pollThreads.size(), 1U);
    const std::thread::id pollThread = *pollThreads.begin();
    EXPECT_NE(pollThread, std::this_thread::get_id());

    std::promise<std::pair<bool, std::thread::id>> answered;
    HelperMigrationSafety::isAutomaticBetweenPolls(poller, [&answered](bool automatic) {
        answered.set_value({automatic, std::this_thread::get_id()});
    });
    auto answer = answered.get_future();
    // The answer comes on the poll thread and does not need the main queue, so a plain wait is
    // enough here. The time limit turns a lost answer into a failure instead of a hang.
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    const auto [automatic, answerThread] = answer.get();
    EXPECT_FALSE(automatic) << "fan 1 is under manual control";
    EXPECT_EQ(answerThread, pollThread);
    std::lock_guard lock(machine->mutex);
    // Equality also proves that the check did read keys, since an empty set would fail.
    EXPECT_EQ(machine->readingThreads, std::set<std::thread::id>{pollThread});
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
