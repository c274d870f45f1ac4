/*
 * Drives a HistoryStore with dated readings and compares its per-minute buckets, peaks, chart
 * segments and JSON file with values worked out by hand. A test builds a Fixture, feeds it through
 * record(), then queries the store directly or uses flushAndWait() and reopen() to see what a new
 * run finds in the file. Time comes from the test: readings carry their own date and the wall
 * clock moves by setWallNow(), so days pass without waiting. Background loads report through the
 * manual main queue, which a test must pump with runUntil() first. Saving is asynchronous too, so
 * tests wait on a DispatchGroup before reading a saved file back.
 */
#include "app/shell/HistoryStore.h"

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>

#include <gtest/gtest.h>
#include <unistd.h>

#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 1'800'000'000 / 60 is exactly 30'000'000, so t0 + 59 s still belongs to the bucket of minute0
// and t0 + 60 s opens the next. A start off the minute boundary would shift the bucket dates and
// counts expected below.
const double minute0 = 1'800'000'000; // a whole minute, seconds since 1970
const WallTime t0 = wallTimeFromEpochSeconds(minute0);

// The id becomes part of the series key: id 0 is charted, and has its peak, under "fan.0". The
// speed fills two members of the Fan, so the expected figures hold whichever of the two the store
// charts.
std::vector<Fan> fan(double rpm, int id = 0)
{
    return {Fan{id, "Fan", 1000, 5000, rpm, rpm, false}};
}

// One store with the queue, clock and file it works on. Without a path the store lives in memory
// alone; with one, reopen() stands in for quitting and launching the application again.
struct Fixture
{
    // Declared before the store and therefore destroyed after it, because the store is handed this
    // queue when it is built.
    ManualMainQueue main;
    std::optional<fs::path> file;
    std::unique_ptr<HistoryStore> store;

    // With sync true the file's contents are there as soon as the constructor returns. With false
    // the store starts without them and the test has to call loadAsync() itself.
    explicit Fixture(std::optional<fs::path> at = std::nullopt, bool sync = true)
        : file(std::move(at))
    {
        // Set before the store is built, so that the store sees t0 and not some other time as the
        // clock at launch.
        main.clock().setWallNow(t0);
        store = std::make_unique<HistoryStore>(file, sync, main);
    }
    // The reading is dated by the argument and the fixture's clock stays where it is. A test that
    // needs clock and readings to agree calls setWallNow() as well.
    void record(std::vector<Fan> fans, std::vector<Sensor> sensors, WallTime at, SystemSnapshot stats = {})
    {
        HardwareReading reading;
        reading.fans = std::move(fans);
        reading.sensors = std::move(sensors);
        reading.stats = stats;
        store->record(reading, at);
    }
    // The group is left once the write that covers this flush is done, so the file can be read
    // after this returns. The assertion ends this helper but not the calling test, which runs on
    // after a timeout with a failure recorded.
    void flushAndWait()
    {
        auto group = std::make_shared<DispatchGroup>();
        store->flushAsync(group);
        ASSERT_TRUE(group->wait(5s));
    }
    void reopen(bool sync = true)
    {
        // Reset first: assigning the new store directly would construct it, and let it open the
        // file, while the old one was still alive.
        store.reset();
        store = std::make_unique<HistoryStore>(file, sync, main);
    }
};

TEST(HistoryStoreTest, RecordsOneBucketPerMinuteAndSkipsWhatCannotBeCharted)
{
    Fixture f;
    // Two of these figures are converted on the way in: a load of 0.25 is charted as 25 percent,
    // and 2 * 1073741824 bytes of memory as 2. A swap total of 0 leaves swap out even though a
    // used amount is given.
    SystemSnapshot stats;
    stats.cpuLoad = 0.25;
    stats.memoryUsed = 2.0 * 1073741824.0;
    stats.swapUsed = 1e9;
    stats.swapTotal = 0;
    stats.batteryPercent = 80;
    stats.thermalState = ThermalState::fair;
    const std::vector<Sensor> sensors{{"cpu.max", "CPU", SensorGroup::cpu, 70},
                                      {"smc:Ts0S", "SSD", SensorGroup::storage, 40},
                                      {"smc:Tm0P", "Board", SensorGroup::system, 45},
                                      {"smc:Tz99", "Raw", SensorGroup::other, std::nan("")}};
    // Seconds 1 and 59.9 share a minute: minimum 1000, sum 2000 + 1000 = 3000, count 2, maximum
    // 2000. Second 60 starts the next bucket. HistoryBucket lists its members in that order, after
    // the start of the minute.
    f.record(fan(2000), sensors, t0 + 1s, stats);
    f.record(fan(1000), sensors, t0 + 59900ms, stats);
    f.record(fan(3000), sensors, t0 + 60s, stats);

    EXPECT_EQ(f.store->buckets("fan.0", t0),
              (std::vector<HistoryBucket>{{minute0, 1000, 3000, 2, 2000}, {minute0 + 60, 3000, 3000, 1, 3000}}));
    EXPECT_EQ(f.store->buckets("sys.cpu", t0).front(), (HistoryBucket{minute0, 25, 50, 2, 25}));
    EXPECT_EQ(f.store->buckets("sys.mem", t0).front().max, 2);
    EXPECT_EQ(f.store->buckets("sys.battpct", t0).front().max, 80);
    EXPECT_EQ(f.store->buckets("sys.thermal", t0).front().max, 1);
    EXPECT_TRUE(f.store->buckets("sys.swap", t0).empty()) << "no swap configured";
    EXPECT_TRUE(f.store->buckets("sys.gpu", t0).empty()) << "absent figures are skipped";
    EXPECT_EQ(f.store->buckets("smc:Ts0S", t0).size(), 2u) << "storage sensors are charted";
    EXPECT_TRUE(f.store->buckets("smc:Tm0P", t0).empty()) << "other system sensors only keep a peak";
    EXPECT_EQ(f.store->persistentPeak("smc:Tm0P"), 45);
    EXPECT_EQ(f.store->persistentPeak("fan.0"), 3000);
    EXPECT_EQ(f.store->persistentPeak("smc:Tz99"), std::nullopt) << "non-finite values never enter";
    EXPECT_EQ(f.store->persistentPeak("sys.cpu"), std::nullopt) << "system series have no peaks";

    // A reading from before the last minute (clock set back) goes into the minute it is dated.
    f.record(fan(4000), {}, t0 + 5s);
    EXPECT_EQ(f.store->buckets("fan.0", t0).size(), 2u);
    EXPECT_EQ(f.store->buckets("fan.0", t0).front(), (HistoryBucket{minute0, 1000, 7000, 3, 4000}));
    EXPECT_EQ(f.store->persistentPeak("fan.0"), 4000);
    // An infinite speed must not open a bucket for minute 2 either, so the count stays at two.
    f.record(fan(std::numeric_limits<double>::infinity()), {}, t0 + 120s);
    EXPECT_EQ(f.store->buckets("fan.0", t0).size(), 2u);

    EXPECT_EQ(f.store->buckets("fan.0", t0 + 1s).size(), 1u) << "a time inside a minute leaves that minute out";
    EXPECT_TRUE(f.store->buckets("unknown", t0).empty());
}

TEST(HistoryStoreTest, KeepsTheLast1440MinutesOfEachSeries)
{
    Fixture f;
    // 1500 minutes against a limit of 1440: the 60 oldest are dropped, leaving minutes 60 to 1499.
    // First and last kept are then 1439 minutes apart, which also shows that no minute in between
    // was lost.
    for (int i = 0; i < 25 * 60; ++i)
        f.record(fan(1000 + i), {}, t0 + std::chrono::minutes(i));
    const auto kept = f.store->buckets("fan.0", t0);
    ASSERT_EQ(kept.size(), 1440u);
    EXPECT_EQ(kept.back().minuteStart - kept.front().minuteStart, 1439 * 60);
}

TEST(HistoryStoreTest, ChartSegmentsSplitAtGapsAndThinInProportion)
{
    Fixture f;
    // 1440 buckets of one speed, so every group of the peak thinning has equal maxima.
    for (int i = 0; i < 1440; ++i)
        f.record(fan(1200), {}, t0 + std::chrono::minutes(i));
    // 1440 buckets over a budget of 300 give a step of 4.8, and group borders are rounded down: 0,
    // 4, 9 and so on. The groups are therefore uneven, [0, 4) with four buckets and [4, 9) with
    // five.
    const auto whole = f.store->chartSegments("fan.0", t0, true, 300);
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(whole[0].size(), 301u) << "300 steps of 4.8 leave the last bucket a group of its own";
    EXPECT_EQ(whole[0][0].date, t0);
    EXPECT_EQ(whole[0][1].date, t0 + 4min) << "group [4, 9): the earliest of equal maxima";
    EXPECT_EQ(whole[0][2].date, t0 + 9min);
    EXPECT_EQ(whole[0][1].value, 1200);
    EXPECT_EQ(whole[0].back().date, t0 + 1439min);

    // The first group is [0, 4), so its last bucket is minute 3. Mean points are dated by the end
    // of their group, peak points by the bucket that holds the maximum.
    const auto means = f.store->chartSegments("fan.0", t0, false, 300);
    EXPECT_EQ(means[0][0].date, t0 + 3min) << "without peaks: the group's last bucket";

    Fixture gaps;
    // The speed recorded is the minute number, so a sample's value tells which bucket it came
    // from. The steps 2 to 5 and 6 to 10 are the gaps, giving {0, 2}, {5, 6} and {10, 11, 12}.
    const int minutes[] = {0, 2, 5, 6, 10, 11, 12};
    for (int m : minutes)
        gaps.record(fan(m), {}, t0 + std::chrono::minutes(m));
    // The budget of 1 is shared among three segments, yet none falls below two points, so a short
    // stretch can still be drawn as a line.
    const auto segments = gaps.store->chartSegments("fan.0", t0, true, 1);
    ASSERT_EQ(segments.size(), 3u) << "120 s apart stays together, 180 s apart splits";
    EXPECT_EQ(segments[0].size(), 2u) << "2 buckets under a tiny budget are returned whole";
    EXPECT_EQ(segments[1].size(), 2u);
    ASSERT_EQ(segments[2].size(), 2u) << "3 buckets under a tiny budget are thinned to 2";
    EXPECT_EQ(segments[2][0], (History::Sample{t0 + 10min, 10}));
    EXPECT_EQ(segments[2][1], (History::Sample{t0 + 12min, 12})) << "the higher of minutes 11 and 12";
    // With one reading to a bucket the mean equals that reading. Leaving out minute 0 shortens the
    // first segment to the single point at minute 2, and a segment of one point is still returned.
    const auto meanSegments = gaps.store->chartSegments("fan.0", t0 + 1s, false, 300);
    ASSERT_EQ(meanSegments.size(), 3u) << "since a second into the first minute leaves it out";
    EXPECT_EQ(meanSegments[0], (std::vector<History::Sample>{{t0 + 2min, 2}}));
    EXPECT_EQ(meanSegments[1], (std::vector<History::Sample>{{t0 + 5min, 5}, {t0 + 6min, 6}}));
    EXPECT_TRUE(gaps.store->chartSegments("unknown", t0, true, 300).empty());
}

// Quit and started again at once: both runs recorded readings in the same minute.
TEST(HistoryStoreTest, BucketsAndPeaksSurviveARestartAndAMinuteOfBothRunsHoldsTheReadingsOfBoth)
{
    TempFolder folder;
    // No step here creates the folder "nested", so the first save has to make it.
    Fixture f(folder / "nested" / "history-v1.json");
    f.record(fan(1500), {{"cpu.avg", "CPU", SensorGroup::cpu, 60}}, t0);
    f.record(fan(2500), {}, t0 + 61s);
    f.record(fan(2000), {}, t0 + 62s);
    f.flushAndWait();
    EXPECT_FALSE(f.store->isDirty());

    f.reopen();
    EXPECT_EQ(f.store->buckets("fan.0", t0).size(), 2u);
    EXPECT_EQ(f.store->persistentPeak("fan.0"), 2500);
    EXPECT_EQ(f.store->persistentPeak("cpu.avg"), 60);

    // Background load: readings recorded meanwhile are combined with the file's of their minute;
    // peaks take the larger.
    f.reopen(false);
    EXPECT_TRUE(f.store->isInitialLoadPending());
    f.record(fan(900), {}, t0 + 63s);
    f.record(fan(3000), {}, t0 + 64s);
    f.record(fan(1100), {}, t0 + 125s);
    bool completed = false;
    // The completion runs while runUntil() pumps the main queue. Looking at the buckets before
    // that could find the readings of this run alone.
    f.store->loadAsync(nullptr, [&] { completed = true; });
    ASSERT_TRUE(f.main.runUntil([&] { return completed; }));
    // Minute 1 takes 2500 and 2000 from the file and 900 and 3000 from memory: minimum 900, sum
    // 8400, count 4, maximum 3000. Minute 0 comes from the file alone and minute 2 from memory
    // alone.
    const std::vector<HistoryBucket> combined{{minute0, 1500, 1500, 1, 1500},
                                              {minute0 + 60, 900, 2500 + 2000 + 900 + 3000, 4, 3000},
                                              {minute0 + 120, 1100, 1100, 1, 1100}};
    EXPECT_EQ(f.store->buckets("fan.0", t0), combined);
    EXPECT_EQ(f.store->persistentPeak("fan.0"), 3000);

    // The load's end wrote the combination; a third run reads it, and counts nothing twice when
    // the file is loaded again.
    f.flushAndWait();
    f.reopen();
    EXPECT_EQ(f.store->buckets("fan.0", t0), combined);
    // Cleared again, or runUntil() would be satisfied at once by the earlier load and the
    // comparison would run before this one had finished.
    completed = false;
    f.store->loadAsync(nullptr, [&] { completed = true; });
    ASSERT_TRUE(f.main.runUntil([&] { return completed; }));
    EXPECT_EQ(f.store->buckets("fan.0", t0), combined);
}

TEST(HistoryStoreTest, AFileWrittenInManyPiecesHoldsTheWholeStore)
{
    TempFolder folder;
    Fixture f(folder / "history-v1.json");
    std::vector<Sensor> disks;
    for (int i = 0; i < 40; ++i)
        disks.push_back({"smc:TH" + std::to_string(i) + "a", "Disk", SensorGroup::storage, 30.25 + i});
    // Later than the last reading at minute 89, so none of them is dated ahead of the clock.
    f.main.clock().setWallNow(t0 + 90min);
    for (int m = 0; m < 90; ++m) // some hundred kilobytes: many pieces on their way to the file
        f.record(fan(1200 + m), disks, t0 + std::chrono::minutes(m));
    f.flushAndWait();

    // 42 series of 90 buckets make 3780 buckets. The size check makes sure the text really is
    // large enough for the piecewise path this test is about.
    const auto text = TempFolder::read(*f.file);
    EXPECT_GT(text.size(), 200'000u);
    const auto stored = HistoryStore::readFromDisk(f.file);
    ASSERT_TRUE(stored);
    // record() was given a default snapshot. Its absent figures add no series, but the thermal
    // state has a value even then and is charted.
    EXPECT_EQ(stored->series.size(), 41u + 1u); // the fan, the disks and the thermal state
    EXPECT_EQ(stored->series.at("smc:TH39a").size(), 90u);
    // Encoding what was read back must give the same bytes, so a piece lost, repeated or out of
    // order would show even where the JSON still parsed.
    EXPECT_EQ(text, HistoryStore::encode(*stored));
}

TEST(HistoryStoreTest, FlushesWaitForThePendingLoadAndClearsWinOverIt)
{
    TempFolder folder;
    Fixture seed(folder / "history-v1.json");
    seed.record(fan(1500), {}, t0);
    seed.flushAndWait();

    // The clearing call is held as a member pointer so that one sequence of steps serves the three
    // variants. The flags say what should come back from the file: clearing the history still lets
    // stored peaks in, and resetting peaks still lets stored buckets in.
    struct Case
    {
        const char* name;
        void (HistoryStore::*clear)();
        bool seriesBack;
        bool peaksBack;
    };
    const Case cases[] = {{"clearHistory", &HistoryStore::clearHistory, false, true},
                          {"resetPeaks", &HistoryStore::resetPeaks, true, false},
                          {"clearAll", &HistoryStore::clearAll, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round may have saved an emptied store to the same path. The seed has not
        // changed since its last save, so this relies on a flush writing even when there is
        // nothing new.
        seed.flushAndWait(); // the seed's contents back in the file
        Fixture f(folder / "history-v1.json", false);
        auto group = std::make_shared<DispatchGroup>();
        // With the load still pending, saving now would put an almost empty store over a file not
        // yet read. The flush is put off until the load ends, and the caller's group stays empty
        // meanwhile.
        f.store->flushAsync(group);
        EXPECT_TRUE(group->wait(0s)) << "a flush during the load does not enter the group";

        bool completed = false;
        // The clearing call comes after the load has started but before its result is taken in on
        // the main queue, so the store has to remember the clear and apply it to what arrives.
        f.store->loadAsync(nullptr, [&] { completed = true; });
        (f.store.get()->*c.clear)();
        ASSERT_TRUE(f.main.runUntil([&] { return completed; }));
        EXPECT_EQ(f.store->buckets("fan.0", t0).size(), c.seriesBack ? 1u : 0u);
        EXPECT_EQ(f.store->persistentPeak("fan.0").has_value(), c.peaksBack);

        f.flushAndWait(); // behind the write the load's end started
        f.reopen();
        // Repeated after a restart: the clear must have reached the file as well, otherwise the
        // removed part would return at the next launch.
        EXPECT_EQ(f.store->buckets("fan.0", t0).size(), c.seriesBack ? 1u : 0u);
        EXPECT_EQ(f.store->persistentPeak("fan.0").has_value(), c.peaksBack);
    }
}

TEST(HistoryStoreTest, UnreadableFilesAreIgnoredAndSetAsideNotOverwritten)
{
    // The stored text for the truncated case is the first half of this. The fractional count case
    // repeats its series with 1.5 in place of 1, so there the fraction alone makes the bucket
    // unacceptable.
    const std::string valid =
        R"({"schemaVersion":1,"series":{"fan.0":[{"minuteStart":1800000000,"min":1,"sum":1,"count":1,"max":1}]},"persistentPeaks":{"fan.0":1}})";
    // A file can be sound JSON and still be refused: another schema version or a missing member
    // counts as unreadable, just like garbage. The file is then taken as a whole or not at all.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"garbage", "\x89PNG\r\n\x1a\n not json"},
        {"another version", R"({"schemaVersion":2,"series":{},"persistentPeaks":{}})"},
        {"member missing", R"({"schemaVersion":1,"series":{}})"},
        {"fractional count",
         R"({"schemaVersion":1,"series":{"fan.0":[{"minuteStart":1800000000,"min":1,"sum":1,"count":1.5,"max":1}]},"persistentPeaks":{}})"},
        {"oversized", ""},
    };
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const auto file = folder.write("history-v1.json", contents);
        if (std::string(name) == "oversized") {
            // Extends the empty file to one byte over the limit without building that much text in
            // memory. The added bytes read as zeros.
            ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(HistoryStore::maxFileBytes + 1)), 0);
        }
        // Kept to show later that the file set aside has the size of the one found, and is not
        // something the store wrote.
        const auto sizeBefore = fs::file_size(file);

        Fixture f(file, false);
        // Recorded before the load, so that there is something in memory a failed load could
        // wrongly wipe out.
        f.record(fan(700), {}, t0);
        bool completed = false;
        f.store->loadAsync(nullptr, [&] { completed = true; });
        ASSERT_TRUE(f.main.runUntil([&] { return completed; }));
        EXPECT_EQ(f.store->buckets("fan.0", t0), (std::vector<HistoryBucket>{{minute0, 700, 700, 1, 700}}))
            << "what memory holds stays as it is";
        EXPECT_EQ(f.store->persistentPeak("fan.0"), 700);

        f.flushAndWait();
        ASSERT_TRUE(fs::exists(folder / "history-v1.json.damaged"));
        EXPECT_EQ(fs::file_size(folder / "history-v1.json.damaged"), sizeBefore);
        f.reopen();
        EXPECT_EQ(f.store->persistentPeak("fan.0"), 700) << "the next flush wrote a readable file";
    }
}

// The clock at launch may be the wrong one: the file's buckets are judged by date only once the
// clock has held, and then those more than a day from it go, before or after.
TEST(HistoryStoreTest, DropsEmptyBucketsOnReadingAndThoseADayAwayOnceTheClockHasHeld)
{
    TempFolder folder;
    // Measured from minute0, the buckets of fan.0 lie 100'000 s before, 60 s before, at 0, 3600 s
    // after and 90'060 s after. The first and last are more than 86'400 s away; the second has a
    // count of 0 and goes on reading. The unknown member must not make the file unreadable.
    const auto file = folder.write("history-v1.json",
                                   R"({"schemaVersion":1,"unknown":true,"series":{
            "fan.0":[{"minuteStart":1799900000,"min":1,"sum":1,"count":1,"max":1},
                     {"minuteStart":1799999940,"min":2,"sum":0,"count":0,"max":2},
                     {"minuteStart":1800000000,"min":3,"sum":3,"count":1,"max":3},
                     {"minuteStart":1800003600,"min":8,"sum":8,"count":1,"max":8},
                     {"minuteStart":1800090060,"min":9,"sum":9,"count":1,"max":9}],
            "fan.1":[{"minuteStart":1800000000,"min":1,"sum":1,"count":0,"max":1}]},
           "persistentPeaks":{"fan.0":3}})");
    const HistoryBucket stale{1799900000, 1, 1, 1, 1};
    const HistoryBucket ahead{1800090060, 9, 9, 1, 9};
    const HistoryBucket inAnHour{minute0 + 3600, 8, 8, 1, 8};
    // readFromDisk() looks at counts but not at dates: the stale and the far-off bucket are both
    // still in its result.
    const auto payload = HistoryStore::readFromDisk(file);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->series.at("fan.0"), (std::vector<HistoryBucket>{stale, {minute0, 3, 3, 1, 3}, inAnHour, ahead}));
    EXPECT_EQ(payload->series.count("fan.1"), 0u) << "a series with nothing left is left out";
    EXPECT_EQ(payload->persistentPeaks, (std::map<std::string, double>{{"fan.0", 3}}));
    EXPECT_FALSE(HistoryStore::readFromDisk(folder / "missing.json"));
    EXPECT_FALSE(HistoryStore::readFromDisk(std::nullopt));

    Fixture f(file);
    f.record(fan(2000), {}, t0 + 60s);
    // Four buckets from the file and the new one at minute 1.
    EXPECT_EQ(f.store->buckets("fan.0", t0 - 48h).size(), 5u) << "nothing goes against a clock just started";
    // Readings every 10 s for ten minutes, up to and with t0 + 660 s. The fixture's clock is not
    // advanced here; the steady dates of the readings are what shows that the time has held.
    for (auto at = t0 + 70s; at <= t0 + 60s + 10min; at += 10s)
        f.record(fan(2000), {}, at);
    const auto kept = f.store->buckets("fan.0", t0 - 48h);
    // Minute 0 from the file, minutes 1 to 11 from the readings, and the bucket an hour ahead.
    // Against the last reading the far one is still 90'060 - 660 = 89'400 s away and so is
    // dropped.
    ASSERT_EQ(kept.size(), 1u + 11u + 1u);
    EXPECT_EQ(kept.front(), (HistoryBucket{minute0, 3, 3, 1, 3}));
    // Seconds 60, 70, 80, 90, 100 and 110 fall into this minute: six readings of 2000.
    EXPECT_EQ(kept[1], (HistoryBucket{minute0 + 60, 2000, 6 * 2000, 6, 2000}));
    EXPECT_EQ(kept.back(), inAnHour) << "up to a day ahead stays, and readings go in before it";
}

// The time service sets the clock back an hour after an hour of readings, every 10 s; the
// application is relaunched half an hour later.
TEST(HistoryStoreTest, AClockSetBackLosesNoReadingNowOrAtTheNextLaunch)
{
    TempFolder folder;
    Fixture f(folder / "history-v1.json");
    const std::vector<Sensor> disk{{"smc:TH0a", "Disk", SensorGroup::storage, 40}};
    // Totals over the buckets. Count and sum together show a lost reading as well as one counted
    // twice, and the speeds are whole numbers, so the sums can be compared exactly.
    const auto countOf = [](const std::vector<HistoryBucket>& buckets) {
        std::int64_t count = 0;
        double sum = 0;
        for (const auto& bucket : buckets) {
            count += bucket.count;
            sum += bucket.sum;
        }
        return std::pair(count, sum);
    };
    int readings = 0;
    double sum = 0;
    // Moves the clock along with the readings, and gives each a speed one higher than the last so
    // that the sum depends on which readings arrived. The end is exclusive: one hour gives 360
    // readings.
    const auto recordUntil = [&](WallTime from, std::chrono::seconds length) {
        for (auto at = from; at < from + length; at += 10s) {
            f.main.clock().setWallNow(at);
            f.record(fan(1000 + readings), disk, at);
            sum += 1000 + readings++;
        }
    };
    recordUntil(t0, 1h);
    f.flushAndWait();
    // Set back: readings from t0 again, up to and with t0 + 30 min. Flushes go on once a minute
    // (this last reading's just cleared the store) and write the earlier minutes that changed.
    recordUntil(t0 + 1h - 1h, 30min + 1s);
    EXPECT_FALSE(f.store->isDirty());
    f.flushAndWait();

    EXPECT_EQ(countOf(f.store->buckets("fan.0", t0 - 1h)), std::pair(std::int64_t{readings}, sum));
    EXPECT_EQ(f.store->buckets("fan.0", t0 - 1h).size(), 60u);
    EXPECT_EQ(countOf(f.store->buckets("smc:TH0a", t0 - 1h)).first, readings);
    const auto stored = HistoryStore::readFromDisk(f.file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->series.at("fan.0"), f.store->buckets("fan.0", t0 - 1h));

    f.reopen();
    EXPECT_EQ(countOf(f.store->buckets("fan.0", t0 - 1h)), std::pair(std::int64_t{readings}, sum));
    // Six more readings, in minutes 30 and 31. Both exist in the reloaded store, so the relaunched
    // run has to add to buckets that are not its newest.
    recordUntil(t0 + 30min + 10s, 1min);
    EXPECT_EQ(countOf(f.store->buckets("fan.0", t0 - 1h)), std::pair(std::int64_t{readings}, sum));
}

// A full day of readings every 10 s, then the wall clock steps two days away: corrected 70 s later
// (a wrong real-time clock that a time server sets right), or for good. The application runs on
// through the step, or it is started again while the clock is wrong.
TEST(HistoryStoreTest, AClockStepOverADayThatIsCorrectedLosesNoBucketOfTheDayAndOneThatStandsAgesIt)
{
    // A step of 48 h puts the readings more than a day from the stored ones in either direction,
    // so that judging by the clock at once would throw the whole day away.
    struct Case
    {
        const char* name;
        std::chrono::seconds step;
        bool corrected;
        bool relaunched;
    };
    const Case cases[] = {
        {"back, corrected", -48h, true, false},
        {"forward, corrected", 48h, true, false},
        {"back, relaunched, corrected", -48h, true, true},
        {"forward, relaunched, corrected", 48h, true, true},
        {"back, stands", -48h, false, false},
        {"forward, stands", 48h, false, false},
    };
    const auto minuteOf = [](WallTime at) { return std::floor(secondsSinceEpoch(at) / 60) * 60; };
    const auto stepAt = t0 + 24h;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Fixture f(folder / "history-v1.json");
        WallTime now;
        // Leaves `now` at the last reading recorded. The loop runs one step past it, which the
        // subtraction at the end takes back; the minute figures below depend on that.
        const auto recordEvery10s = [&](WallTime from, std::chrono::seconds length) {
            for (now = from; now < from + length; now += 10s) {
                f.main.clock().setWallNow(now);
                f.record(fan(1000), {}, now);
            }
            now -= 10s;
        };
        // The buckets of the last day as of `at`, and those dated up to a day after it.
        const auto dayAround = [&](WallTime at) {
            return f.store->buckets("fan.0", wallTimeFromEpochSeconds(minuteOf(at) - 86400));
        };
        recordEvery10s(t0, 24h);
        f.flushAndWait();
        const auto day = f.store->buckets("fan.0", t0 - 24h);
        ASSERT_EQ(day.size(), 1440u);
        // What of `day` is in the last day as of `at`.
        const auto dayPart = [&](WallTime at) {
            const auto first = (minuteOf(at) - 86400 - minute0) / 60;
            return std::vector<HistoryBucket>(day.begin() + static_cast<std::ptrdiff_t>(first), day.end());
        };

        if (c.relaunched) {
            // The clock is already wrong when the store is reopened, so the day read from the file
            // is two days off from the very start of this run.
            f.main.clock().setWallNow(stepAt + c.step);
            f.reopen(false);
            bool loaded = false;
            f.store->loadAsync(nullptr, [&] { loaded = true; });
            ASSERT_TRUE(f.main.runUntil([&] { return loaded; }));
        }
        // Seven readings on the wrong date, at 0 to 60 s after the step. That is too short for the
        // clock to count as settled, so nothing of the day may be dropped yet.
        recordEvery10s(stepAt + c.step, 70s);
        f.flushAndWait();

        if (!c.corrected) {
            recordEvery10s(stepAt + c.step + 70s, 15min);
            f.flushAndWait();
            const auto kept = f.store->buckets("fan.0", t0 - 72h);
            std::int64_t sinceStep = 0;
            for (const auto& bucket : kept) {
                EXPECT_LE(std::abs(bucket.minuteStart - minuteOf(now)), 86400) << "aged against the new clock";
                // The range is needed because old buckets may remain within a day of the new time.
                // After the step back the last reading is at t0 - 24 h + 960 s, so minutes 0 to 16
                // of the recorded day are still in reach and must not be counted here.
                if (bucket.minuteStart >= minuteOf(stepAt + c.step) && bucket.minuteStart <= minuteOf(now))
                    sinceStep += bucket.count;
            }
            EXPECT_EQ(sinceStep, 7 + 90) << "every reading since the step";
            const auto stored = HistoryStore::readFromDisk(f.file);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->series.at("fan.0"), kept);
            continue;
        }

        // The clock is set right: the day's buckets are all there at once, and once it has held.
        const auto corrected = stepAt + 70s;
        recordEvery10s(corrected, 10s);
        auto kept = dayAround(now);
        const auto dayThen = dayPart(now);
        ASSERT_EQ(dayThen.size(), 1439u);
        // Checked before the ranges are built, as they would otherwise run past the end of the
        // vector. Going on to the next case keeps the remaining ones reported.
        if (kept.size() < dayThen.size()) {
            ADD_FAILURE() << kept.size() << " buckets kept of the day's " << dayThen.size();
            continue;
        }
        // Only the front is compared: readings dated two days ahead may still follow the day's
        // buckets until the clock has held.
        EXPECT_EQ(std::vector<HistoryBucket>(kept.begin(), kept.begin() + 1439), dayThen);

        recordEvery10s(corrected + 10s, 15min);
        f.flushAndWait();
        kept = f.store->buckets("fan.0", t0 - 72h);
        const auto dayNow = dayPart(now);
        // The last reading is at t0 + 87'370 s, in minute 1456, so the day begins at minute 16.
        // Minutes 16 to 1439 give 1424 buckets and 1441 to 1456 another 16. Minute 1440 has none,
        // because its readings carried the wrong date.
        ASSERT_EQ(kept.size(), 1440u) << "the readings dated two days away are gone";
        EXPECT_EQ(std::vector<HistoryBucket>(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(dayNow.size())),
                  dayNow);
        EXPECT_EQ(kept.back().minuteStart, minuteOf(now));
        const auto stored = HistoryStore::readFromDisk(f.file);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->series.at("fan.0"), kept);
    }
}

TEST(HistoryStoreTest, WriteFailureIsReportedAndLeavesTheOldFile)
{
    TempFolder folder;
    // A plain file in the place of the parent folder makes the save fail whatever rights the test
    // runs with.
    folder.write("blocked", "a file where the folder should be");
    std::vector<std::optional<std::string>> reports;
    std::mutex mutex;
    Fixture f(folder / "blocked" / "history-v1.json");
    f.store->setWriteErrorHandler([&](const std::optional<std::string>& text) {
        std::lock_guard lock(mutex);
        reports.push_back(text);
    });
    f.record(fan(1000), {}, t0);
    f.flushAndWait();
    // The recording's own flush and ours: one write, or two when the first had started already.
    ASSERT_GE(reports.size(), 1u);
    ASSERT_TRUE(reports[0]);
    // rfind() from position 0 with a result of 0 is a test for the prefix. What follows it may
    // differ between systems.
    EXPECT_EQ(reports[0]->rfind("History could not be saved: ", 0), 0u) << *reports[0];
    EXPECT_EQ(TempFolder::read(folder / "blocked"), "a file where the folder should be");

    Fixture ok(folder / "fine" / "history-v1.json");
    bool reportedNone = false;
    // The handler is called after a successful write too, with no text. That is how an earlier
    // error can be withdrawn. Nothing was recorded here, so an empty store is written as well.
    ok.store->setWriteErrorHandler([&](const std::optional<std::string>& text) { reportedNone = !text; });
    ok.flushAndWait();
    EXPECT_TRUE(reportedNone);

    Fixture memoryOnly;
    memoryOnly.record(fan(1000), {}, t0);
    auto group = std::make_shared<DispatchGroup>();
    memoryOnly.store->flushAsync(group);
    EXPECT_TRUE(group->wait(0s)) << "without a file nothing is written and the group is not entered";
}

TEST(HistoryStoreTest, ASumBeyondTheFiniteRangeNeverStopsSaving)
{
    TempFolder folder;
    Fixture f(folder / "history-v1.json");
    std::vector<std::optional<std::string>> results;
    f.store->setWriteErrorHandler([&results](const std::optional<std::string>& error) { results.push_back(error); });
    const double huge = std::numeric_limits<double>::max();
    // Adding the largest double twice would overflow to infinity, and encode() returns no text for
    // a payload with a non-finite number. One such bucket would then block every later save until
    // it aged out.
    f.record(fan(huge), {}, t0 + 1s);
    f.record(fan(huge), {}, t0 + 2s);
    f.record(fan(1000), {}, t0 + 3s);
    const auto buckets = f.store->buckets("fan.0", t0);
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_TRUE(std::isfinite(buckets[0].sum));
    f.flushAndWait();
    ASSERT_FALSE(results.empty());
    // The last report counts, since recording may have started writes of its own before the flush.
    EXPECT_EQ(results.back(), std::nullopt);
    f.reopen();
    EXPECT_EQ(f.store->buckets("fan.0", t0), buckets);
}

TEST(HistoryStoreTest, FlushesWaitingForASlowDiskCollapseToTheNewestSnapshot)
{
    TempFolder folder;
    Fixture f(folder / "history-v1.json");
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int writes = 0;
    // The first write holds the work queue, as a slow disk would.
    f.store->setWriteErrorHandler([&](const std::optional<std::string>&) {
        std::unique_lock lock(mutex);
        ++writes;
        released.wait(lock, [&open] { return open; });
    });
    f.record(fan(1000), {}, t0);
    f.store->flushAsync();
    for (int i = 1; i <= 50; ++i) {
        f.record(fan(1000 + i), {}, t0 + std::chrono::minutes(i));
        f.store->flushAsync();
    }
    auto group = std::make_shared<DispatchGroup>();
    // This flush joins the one snapshot that is waiting, and the group is left when that is
    // written. It therefore covers all 51 minutes although most of the flushes had no write of
    // their own.
    f.store->flushAsync(group);
    {
        // Changed under the mutex so that the waiting handler cannot miss it between testing the
        // predicate and going to sleep.
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    ASSERT_TRUE(group->wait(5s));
    EXPECT_LE(writes, 2) << "one write under way and one newest snapshot, never a queue of them";
    f.main.clock().setWallNow(t0 + 50min);
    f.reopen();
    EXPECT_EQ(f.store->buckets("fan.0", t0).size(), 51u);
}

TEST(HistoryStoreTest, RecordingWhileWritesReadTheStoreKeepsEveryFileWhole)
{
    TempFolder folder;
    Fixture f(folder / "history-v1.json");
    std::vector<Sensor> disks;
    for (int i = 0; i < 30; ++i)
        disks.push_back({"smc:TH" + std::to_string(i) + "a", "Disk", SensorGroup::storage, 30.5 + i});
    // Recording asks for a write every minute of reading time. Past a full day, recording trims the
    // front of every series while writes read them, and a new key appears midway.
    const int minutes = static_cast<int>(HistoryStore::maxBucketsPerSeries) + 200;
    for (int m = 0; m < minutes; ++m) {
        if (m == minutes / 2)
            disks.push_back({"smc:TH99a", "Disk", SensorGroup::storage, 50});
        for (int tick = 0; tick < 3; ++tick)
            f.record(fan(1200 + m), disks, t0 + std::chrono::minutes(m) + std::chrono::seconds(tick * 20));
    }
    f.flushAndWait();

    const auto end = t0 + std::chrono::minutes(minutes);
    const auto stored = HistoryStore::readFromDisk(f.file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->series.at("smc:TH0a").size(), HistoryStore::maxBucketsPerSeries);
    EXPECT_EQ(stored->series.at("smc:TH99a").size(), static_cast<std::size_t>(minutes - minutes / 2));
    // 25 h reaches back 1500 minutes, more than a series can hold, so the whole of what memory
    // keeps is compared with the file.
    EXPECT_EQ(stored->series.at("fan.0"), f.store->buckets("fan.0", end - 25h));
    EXPECT_EQ(stored->persistentPeaks.at("fan.0"), 1200 + minutes - 1);
    EXPECT_EQ(TempFolder::read(*f.file), HistoryStore::encode(*stored));
}

// A write copies the text of buckets complete at the last write from the file it left; what it
// copies must still be what the store holds, and still be in the file.
TEST(HistoryStoreTest, AWriteTakesFromTheLastFileOnlyBucketsThatAreUnchangedThere)
{
    const std::vector<Sensor> disks {{"smc:TH0a", "Disk", SensorGroup::storage, 31.25},
                                     {"smc:TH1a", "Disk", SensorGroup::storage, 32.5}};
    struct Case
    {
        const char* name;
        // Runs after the first save has finished and before the reading that leads to the second,
        // the moment at which the file or the store can change beneath the text to be copied.
        std::function<void(Fixture&)> betweenWrites;
    };
    const Case cases[] = {
        {"nothing else", [](Fixture&) {}},
        {"the file edited in place",
         [](Fixture& f) {
             auto text = TempFolder::read(*f.file);
             const auto at = text.find("\"max\":1203.0");
             ASSERT_NE(at, std::string::npos);
             text.replace(at, 13, "\"max\":1208.0");
             std::ofstream(*f.file, std::ios::binary | std::ios::trunc) << text;
         }},
        {"history cleared and recorded again",
         [&](Fixture& f) {
             f.store->clearHistory();
             for (int m = 0; m < 10; ++m)
                 f.record(fan(2400 + m), disks, t0 + std::chrono::minutes(m));
         }},
        {"the file replaced by another copy's",
         [&](Fixture& f) {
             Fixture other(f.file->parent_path() / "other.json");
             for (int m = 0; m < 10; ++m)
                 other.record(fan(3600 + m), disks, t0 + std::chrono::minutes(m));
             other.flushAndWait();
             fs::rename(*other.file, *f.file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        Fixture f(folder / "history-v1.json");
        f.main.clock().setWallNow(t0 + 20min);
        for (int m = 0; m < 10; ++m)
            f.record(fan(1200 + m), disks, t0 + std::chrono::minutes(m));
        f.flushAndWait();
        c.betweenWrites(f);
        // A new minute gives the second write something to add beside the earlier buckets it might
        // copy.
        f.record(fan(1300), disks, t0 + 10min);
        f.flushAndWait();

        const auto stored = HistoryStore::readFromDisk(f.file);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->series.at("fan.0"), f.store->buckets("fan.0", t0));
        EXPECT_EQ(stored->series.at("smc:TH1a"), f.store->buckets("smc:TH1a", t0));
        // Text that is partly copied and partly new must be byte for byte what encoding the whole
        // would give, with no seam where the two meet.
        EXPECT_EQ(TempFolder::read(*f.file), HistoryStore::encode(*stored));
    }
}

TEST(HistoryStoreTest, OpeningRemovesOldLeftoversOfInterruptedWrites)
{
    TempFolder folder;
    const auto old = folder.write(".history-v1.json.tmp-Ab12Cd", "{");
    const auto recent = folder.write(".history-v1.json.tmp-Ef34Gh", "{");
    // The age is set before the store is built, because opening is what removes leftovers. Both
    // names follow the same pattern, so the hour is the only difference the store can go by.
    fs::last_write_time(old, fs::file_time_type::clock::now() - 1h);
    Fixture f(folder / "history-v1.json");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent)) << "may belong to a write still under way";
}

// The file's form as a JSON tree gives it: what every stored file so far was written with.
std::string encodeThroughTree(const HistoryStore::DiskPayload& payload)
{
    json::Json series = json::Json::object();
    for (const auto& [key, buckets] : payload.series)
        series[key] = json::encodeValue(buckets);
    json::Json peaks = json::Json::object();
    for (const auto& [key, peak] : payload.persistentPeaks)
        peaks[key] = peak;
    json::Json object = json::Json::object();
    object["schemaVersion"] = payload.schemaVersion;
    object["series"] = std::move(series);
    object["persistentPeaks"] = std::move(peaks);
    auto text = json::dump(object);
    return text ? *text : std::string();
}

TEST(HistoryStoreTest, EncodesTheBytesOfTheTreeFormIncludingEscapesAndNumberForms)
{
    const double inf = std::numeric_limits<double>::infinity();
    HistoryStore::DiskPayload payload;
    // Numbers of every form: whole, fractional, tiny, huge, negative zero, the extremes.
    const double numbers[] = {0.0, -0.0, 1.0, 2500.5, 0.1, 1.0 / 3, 1e-7, 1e21, 1.5e300, -42.25, -42, 1'800'000'000,
                              999'999'999'999'999, 1e15, -1e15, 123'456'789'012'345'678.0, 4e-320,
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 60};
    std::vector<HistoryBucket> buckets;
    // The cast comes before the multiplication, which is then done in 64 bits: the last count is
    // 19 * 1'000'000'007 = 19'000'000'133, too large for 32 bits. Negating the value for the
    // maximum covers the opposite sign of each form.
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        buckets.push_back({minute0 + 60.0 * static_cast<double>(i), numbers[i], numbers[i] / 4,
                           static_cast<std::int64_t>(i) * 1'000'000'007, -numbers[i]});
    // Names from the hardware: quotes, backslashes, control bytes, non-ASCII and bytes that are not UTF-8.
    const std::string keys[] = {"fan.0", "TC0P \"quoted\" \\ back", std::string("tab\tnl\ncr\r\x01\x1f\x7f", 14),
                                "Temp °C — ü", std::string("bad \xff\xc3 end"), ""};
    for (const auto& key : keys) {
        payload.series[key] = buckets;
        payload.persistentPeaks[key] = 71.25;
    }
    // A series without buckets must still be written, as an empty list.
    payload.series["sys.empty"] = {};
    payload.persistentPeaks["cpu.max"] = -0.0;

    const struct
    {
        const char* name;
        HistoryStore::DiskPayload payload;
    } cases[] = {
        {"representative", payload},
        {"empty", HistoryStore::DiskPayload {}},
        {"another schema", HistoryStore::DiskPayload {7, {}, {{"a", 1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = HistoryStore::encode(c.payload);
        // Without this, two empty results would compare equal and hide a failure of both encoders.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text, encodeThroughTree(c.payload));
    }

    // A non-finite number anywhere has no JSON form: nothing is written, as before.
    for (const double bad : {inf, -inf, std::nan("")}) {
        auto peak = payload;
        peak.persistentPeaks["cpu.max"] = bad;
        EXPECT_EQ(HistoryStore::encode(peak), "");
        auto bucket = payload;
        bucket.series["fan.0"][3].sum = bad;
        EXPECT_EQ(HistoryStore::encode(bucket), "");
        EXPECT_EQ(encodeThroughTree(bucket), "");
    }
}

TEST(HistoryStoreTest, FileLivesInTheDataHomeOfTheBundle)
{
    // An absolute data home is used as it is. A relative one is ignored in favour of .local/share
    // under the home folder, as the XDG base directory rules ask. With neither there is no path,
    // and a store given none stays in memory.
    EXPECT_EQ(HistoryStore::fileURLFromEnvironment("/xdg/data", "/home/ann"),
              fs::path("/xdg/data/com.pellam.corvane/history-v1.json"));
    EXPECT_EQ(HistoryStore::fileURLFromEnvironment("relative", "/home/ann"),
              fs::path("/home/ann/.local/share/com.pellam.corvane/history-v1.json"));
    EXPECT_EQ(HistoryStore::fileURLFromEnvironment(nullptr, nullptr), std::nullopt);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
