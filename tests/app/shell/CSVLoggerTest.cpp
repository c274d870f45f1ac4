/*
 * Runs the CSV logger against real files in temporary folders and checks row format, batching,
 * rotation, alternate files, the size cap, locking and refused targets. The logger works through a
 * queue, so a test hands it a configuration and rows through Harness and then calls sync() or
 * flush() before it reads files or statuses. sync() only waits for the queued work, while flush()
 * also forces pending rows out. Each row carries its own time, so the tests step over the batch
 * interval and midnight without waiting.
 */
#include "app/shell/CSVLogger.h"

#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Rotation = CSVLoggingConfig::Rotation;

// 2025-03-01T14:05:09Z, a Saturday afternoon in UTC.
const WallTime t0 = WallTime(std::chrono::seconds(1'740'837'909));

// A fixed zone keeps file names and day changes the same on any machine.
Calendar utc()
{
    return *Calendar::inTimeZone("UTC");
}

// Fan 1 comes before fan 0, so the expected fan_0 and fan_1 columns prove that the logger sorts by
// fan id. The speeds check rounding: 2400.4 is written as 2400 and 1800.6 as 1801.
std::vector<Fan> twoFans()
{
    return {Fan {1, "Right", 1200, 6000, 2400.4, 2400, false}, Fan {0, "Left", 1200, 6000, 1800.6, 1800, true}};
}

// Also out of order: sensor_cpu.avg has to come out before sensor_smc:Tp01. The last sensor, in
// group other, gets no column in the expected header.
std::vector<Sensor> sensors()
{
    return {Sensor {"smc:Tp01", "P-core", SensorGroup::cpu, 55.555},
            Sensor {"cpu.avg", "CPU average", SensorGroup::cpu, 50.0},
            Sensor {"smc:TaLP", "Raw key", SensorGroup::other, 30.0}};
}

// Collects statuses; sync() is a barrier behind every task queued so far.
struct Harness
{
    // Declared before the logger, which is given a reference to it, so it is destroyed after the
    // logger.
    FakeClock clock;
    // Shared with the handlers, each of which holds its own reference. Every sync() installs a new
    // handler, and they all append to this one list.
    std::shared_ptr<std::vector<CSVLoggerStatus>> statuses = std::make_shared<std::vector<CSVLoggerStatus>>();
    std::unique_ptr<CSVLogger> logger;

    // A cap given here takes the place of the limit from the configured megabytes, which lets a
    // test reach the cap with a few hundred bytes.
    explicit Harness(std::optional<std::uint64_t> cap = std::nullopt, Calendar calendar = utc())
    {
        clock.setWallNow(t0);
        logger = std::make_unique<CSVLogger>(t0, clock, std::move(calendar), cap);
        sync();
    }
    void sync()
    {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        auto first = std::make_shared<bool>(true);
        // A newly set handler is first called with the current status, behind the work already
        // queued. That first call ends the wait and is not recorded. Without the flag, the
        // replayed status would be counted as a new one, and a second set_value() would throw.
        logger->setStatusHandler([statuses = statuses, done, first](const CSVLoggerStatus& status) {
            if (*first) {
                *first = false;
                done->set_value();
                return;
            }
            statuses->push_back(status);
        });
        future.wait();
    }
    void configure(const fs::path& folder, Rotation rotation = Rotation::single, std::int64_t mb = 50)
    {
        logger->updateConfig({true, folder.string(), rotation, mb});
    }
    // Without other arguments the row has two fans and no alerts, so rows from repeated calls
    // share one header and may go into the same file.
    void row(WallTime at, std::vector<Fan> fans = twoFans(), std::vector<std::string> alerts = {})
    {
        HardwareReading reading;
        reading.fans = std::move(fans);
        reading.sensors = sensors();
        logger->log(reading, {}, alerts, at);
    }
    void flush()
    {
        auto group = std::make_shared<DispatchGroup>();
        logger->flushAsync(group);
        // The limit keeps a stuck logger from hanging the run. A failed ASSERT leaves only this
        // helper, so the calling test goes on after it.
        ASSERT_TRUE(group->wait(5s));
    }
    // Empty both when no status has arrived and when the latest one has no error. Tests that need
    // to tell these apart look at the size of statuses as well.
    std::optional<std::string> lastError() const
    {
        return statuses->empty() ? std::nullopt : statuses->back().lastError;
    }
};

// Counts line ends, so the header counts as a line and a torn last line does not. A file not
// written yet gives 0, which the rotation test relies on.
std::size_t lineCount(const fs::path& file)
{
    const auto text = TempFolder::read(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The iterator's own descriptor is in the count too. It is there in both counts that are compared,
// so it cancels out.
std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(CSVLoggerTest, FormatsEveryColumnInOrderWithQuotingAndEmptyUnknowns)
{
    SystemSnapshot stats;
    stats.thermalState = ThermalState::serious;
    // A fraction written as a percentage with one decimal: 0.1234 becomes 12.3. The GPU load and
    // battery level are left unset and have to give empty fields, not zeros.
    stats.cpuLoad = 0.1234;
    stats.memoryPressure = SystemSnapshot::MemoryPressure::warn;
    stats.systemPower = 12.345;
    stats.onACPower = true;
    std::vector<Sensor> list = sensors();
    // The comma and quotes in the id force the column name into quotes, with the inner quotes
    // doubled. The value rounds to zero but keeps its sign, as -0.00.
    list.push_back({"hid:Odd, \"name\"", "Odd", SensorGroup::storage, -0.004});
    // Only fan 1 has an entry, so fan 0 is tagged auto. The target is cut off, not rounded: 2500.9
    // gives constant:2500.
    const std::map<FanId, FanMode> modes {{1, FanMode::Constant {2500.9}}};

    // The half second is dropped from the timestamp. The two alerts share one field, joined with
    // "; ".
    const auto row = CSVLogger::format(twoFans(), list, stats, modes, {"Hot, very", "Fan \"0\""}, t0 + 500ms);
    EXPECT_EQ(row.header,
              "timestamp,thermal_state,cpu_load_pct,gpu_load_pct,memory_pressure,system_power_w,battery_pct,on_ac,"
              "low_power_mode,alert,fan_0_rpm,fan_0_mode,fan_1_rpm,fan_1_mode,sensor_cpu.avg,"
              "\"sensor_hid:Odd, \"\"name\"\"\",sensor_smc:Tp01");
    EXPECT_EQ(row.row, "2025-03-01T14:05:09Z,Serious,12.3,,Warn,12.35,,1,0,\"Hot, very; Fan \"\"0\"\"\","
                       "1801,auto,2400,constant:2500,50.00,-0.00,55.55");
}

TEST(CSVLoggerTest, ModeTags)
{
    CoolingProfile profile;
    profile.name = "Studio";
    // Constant speeds lose their fraction, so 2999.99 is 2999, and a NaN is written as text
    // because it has no integer value. Sensor and curve tags carry the sensor id without
    // temperatures or points.
    const std::pair<FanMode, std::string> cases[] = {
        {FanMode::Auto {}, "auto"},
        {FanMode::Constant {2999.99}, "constant:2999"},
        {FanMode::Constant {std::nan("")}, "constant:nan"},
        {FanMode::Sensor {"cpu.max", 40, 80}, "sensor:cpu.max"},
        {FanMode::Curve {"gpu.avg", {}, std::nullopt}, "curve:gpu.avg"},
        {FanMode::Profile {profile}, "profile:Studio"},
    };
    for (const auto& [mode, tag] : cases)
        EXPECT_EQ(CSVLogger::modeTag(mode), tag);
}

TEST(CSVLoggerTest, FirstRowAtOnceThenBatchesOfTenOrEveryFifteenSeconds)
{
    TempFolder folder;
    Harness h;
    // The folder does not exist yet, so the logger has to create it. The status checked below has
    // the path without the "..", which shows that it is normalized first.
    h.configure(folder.path() / "logs" / ".." / "logs");
    const auto file = folder / "logs" / "tavelin-log.csv";

    h.row(t0);
    h.sync();
    EXPECT_EQ(lineCount(file), 2u) << "header and the first row";
    for (int i = 1; i <= 9; ++i)
        h.row(t0 + std::chrono::seconds(i));
    h.sync();
    EXPECT_EQ(lineCount(file), 2u) << "nine pending rows wait";
    h.row(t0 + 10s);
    h.sync();
    EXPECT_EQ(lineCount(file), 12u) << "the tenth pending row writes the batch";
    // The interval counts from the batch written at 10 s. At 24 s only 14 s have passed, and at 25
    // s both waiting rows go out: 12 lines become 14.
    h.row(t0 + 24s);
    h.sync();
    EXPECT_EQ(lineCount(file), 12u) << "14 s after the last write the row waits";
    h.row(t0 + 25s);
    h.sync();
    EXPECT_EQ(lineCount(file), 14u) << "15 s after the last write the rows go out";

    // One path, reported once, for a run of successful writes.
    ASSERT_EQ(h.statuses->size(), 1u);
    EXPECT_EQ(h.statuses->front(), (CSVLoggerStatus {file.string(), std::nullopt}));

    h.row(t0 + 26s);
    h.flush();
    EXPECT_EQ(lineCount(file), 15u);
}

TEST(CSVLoggerTest, RotationNamesFilesPerDayAndPerLaunch)
{
    TempFolder folder;
    {
        Harness h;
        h.configure(folder.path(), Rotation::daily);
        const WallTime beforeMidnight = WallTime(std::chrono::seconds(1'740'873'590)); // 23:59:50 UTC
        // The first row is written at once and the second waits. The third falls at 00:00:05 on
        // the next day, which makes the old file complete with a header and two rows. The new
        // day's first row is not written at once, since that applies to the start of logging here.
        h.row(beforeMidnight);
        h.row(beforeMidnight + 5s);
        h.row(beforeMidnight + 15s); // the new day writes the old day's pending row first
        h.sync();
        EXPECT_EQ(lineCount(folder / "tavelin-2025-03-01.csv"), 3u);
        EXPECT_EQ(lineCount(folder / "tavelin-2025-03-02.csv"), 0u) << "waits for its batch";
        h.flush();
        EXPECT_EQ(lineCount(folder / "tavelin-2025-03-02.csv"), 2u);
    }
    {
        // Tokyo is nine hours ahead of UTC, so 14:05:09 becomes 23:05:09 on the same date.
        Harness h(std::nullopt, *Calendar::inTimeZone("Asia/Tokyo"));
        h.configure(folder.path(), Rotation::perLaunch);
        h.row(t0);
        h.sync();
        EXPECT_EQ(lineCount(folder / "tavelin-2025-03-01_23-05-09.csv"), 2u) << "launch time in local time";
    }
}

TEST(CSVLoggerTest, ChangedColumnsGoToAnAlternateAndReturnToTheirOwnFile)
{
    TempFolder folder;
    Harness h;
    h.configure(folder.path());
    h.row(t0);
    // The three rows alternate between two headers. The third has to return to the first file, so
    // that one ends with a header and two rows and the alternate with a header and one.
    h.row(t0 + 1s, {twoFans()[0]}); // one fan fewer: another header
    h.row(t0 + 2s);                 // the first header again
    h.flush();
    const auto first = TempFolder::read(folder / "tavelin-log.csv");
    const auto second = TempFolder::read(folder / "tavelin-log-2.csv");
    EXPECT_EQ(lineCount(folder / "tavelin-log.csv"), 3u);
    EXPECT_EQ(lineCount(folder / "tavelin-log-2.csv"), 2u);
    EXPECT_NE(first.substr(0, first.find('\n')), second.substr(0, second.find('\n')));

    // A torn last line is never appended to.
    folder.write("tavelin-log.csv", first + "2025-03-01T14:05:1");
    // The main file now ends in the middle of a row and the second has another header. Neither can
    // take this row, so a third file is started.
    h.row(t0 + 20s);
    h.flush();
    EXPECT_EQ(lineCount(folder / "tavelin-log-3.csv"), 2u);
    EXPECT_EQ(TempFolder::read(folder / "tavelin-log.csv"), first + "2025-03-01T14:05:1");
}

TEST(CSVLoggerTest, AFolderRemovedWhileLoggingIsCreatedAgainWithoutLosingRows)
{
    TempFolder folder;
    Harness h;
    h.configure(folder / "logs");
    h.row(t0);
    h.sync();
    fs::remove_all(folder / "logs");
    // Twenty seconds exceed the batch interval, so this row causes a write attempt, which fails
    // because the folder is gone. The row is kept, and the next attempt, at 40 s, finds the folder
    // created again.
    h.row(t0 + 20s);
    h.sync();
    EXPECT_EQ(h.lastError(), "CSV open failed (errno 2).");
    h.row(t0 + 40s);
    h.sync();
    EXPECT_EQ(lineCount(folder / "logs" / "tavelin-log.csv"), 3u) << "header and both kept rows";
    EXPECT_EQ(h.lastError(), std::nullopt);
}

TEST(CSVLoggerTest, AFolderRemovedUnderSeveralKeptBatchesReportsWhyAndKeepsThemAll)
{
    TempFolder folder;
    Harness h;
    h.configure(folder / "logs");
    h.row(t0);
    h.sync();
    const auto file = folder / "logs" / "tavelin-log.csv";
    // A flock belongs to the open file description, so a second open() in the same process
    // conflicts with the logger just as another program would.
    const int other = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    h.row(t0 + 1s);
    // The changed header would send the batch before it to the file, but the lock prevents that.
    // Two batches with different headers are now pending, and their order has to be kept.
    h.row(t0 + 2s, {twoFans()[0]}); // another header: the locked batch stays pending before it
    h.sync();
    fs::remove_all(folder / "logs");
    ::close(other);
    h.row(t0 + 20s, {twoFans()[0]});
    h.sync();
    EXPECT_EQ(h.lastError(), "CSV open failed (errno 2).");
    // The recreated main file gets a header and the row from 1 s. The alternate gets its header
    // and the rows from 2 s and 20 s. The very first row went with the removed folder.
    h.flush();
    EXPECT_EQ(lineCount(file), 2u);
    EXPECT_EQ(lineCount(folder / "logs" / "tavelin-log-2.csv"), 3u);
    EXPECT_EQ(h.lastError(), std::nullopt);
}

TEST(CSVLoggerTest, TwentyIncompatibleFilesCapTheKey)
{
    TempFolder folder;
    // The plain name and the suffixes 2 to 20 make twenty candidates, each taken by a file with a
    // foreign header.
    folder.write("tavelin-log.csv", "other,header\n1,2\n");
    for (int i = 2; i <= 20; ++i)
        folder.write("tavelin-log-" + std::to_string(i) + ".csv", "other,header\n");
    Harness h;
    h.configure(folder.path());
    h.row(t0);
    h.sync();
    EXPECT_EQ(h.lastError(), "Could not allocate a compatible CSV log file.");
    // This frees a name that the logger could use. That it still does not appear after another row
    // and a flush shows that the logger has given up on this key, not merely on one attempt.
    fs::remove(folder / "tavelin-log-7.csv");
    h.row(t0 + 60s);
    h.flush();
    EXPECT_FALSE(fs::exists(folder / "tavelin-log-7.csv")) << "the key takes no more rows this run";
}

TEST(CSVLoggerTest, SizeCapDiscardsTheBatchThatWouldPassItAndStopsTheKey)
{
    TempFolder folder;
    const auto row = CSVLogger::format(twoFans(), sensors(), {}, {}, {}, t0);
    // The added 2 stands for the line ends of the header and the first row. Later rows have the
    // same length, because their timestamps have a fixed width and the readings do not change.
    const std::uint64_t firstWrite = row.header.size() + row.row.size() + 2;
    {
        Harness h(firstWrite + row.row.size() + 1); // room for exactly one more row
        // The configured 900 appears in the error text, while the limit that takes effect is the
        // byte count given to the harness.
        h.configure(folder.path(), Rotation::single, 900);
        h.row(t0);
        h.row(t0 + 20s);
        h.sync();
        EXPECT_EQ(fs::file_size(folder / "tavelin-log.csv"), firstWrite + row.row.size() + 1) << "equal is allowed";
        EXPECT_EQ(h.lastError(), std::nullopt);
        h.row(t0 + 40s);
        h.sync();
        EXPECT_EQ(fs::file_size(folder / "tavelin-log.csv"), firstWrite + row.row.size() + 1);
        EXPECT_EQ(h.statuses->back(), (CSVLoggerStatus {(folder / "tavelin-log.csv").string(),
                                                        "CSV log reached the 900 MB size cap."}));
        h.row(t0 + 60s);
        h.flush();
        EXPECT_EQ(lineCount(folder / "tavelin-log.csv"), 3u);
        EXPECT_FALSE(fs::exists(folder / "tavelin-log-2.csv")) << "the cap never moves rows to an alternate";
    }
    // The setting is limited to 1 to 500 MB and counted in units of 1 << 20 bytes: 0 becomes 1 MB,
    // 7 stays as it is and 900 becomes 500 MB.
    const std::pair<std::int64_t, std::uint64_t> caps[] = {{0, 1u << 20}, {7, 7u << 20}, {900, 500u << 20}};
    for (const auto& [mb, bytes] : caps)
        EXPECT_EQ((CSVLoggingConfig {true, "x", Rotation::daily, mb}.capBytes()), bytes);
}

struct UnsafeCase
{
    const char* name;
    std::function<fs::path(const TempFolder&)> plant; // returns the folder to configure
    const char* error;
};

TEST(CSVLoggerTest, UnsafeTargetsStopLoggingUntilTheConfigurationChanges)
{
    const UnsafeCase cases[] = {
        {"folder is a symbolic link",
         [](const TempFolder& f) {
             fs::create_directory(f / "real");
             fs::create_directory_symlink(f / "real", f / "link");
             return f / "link";
         },
         "CSV log folder is not a valid directory."},
        {"log file is a symbolic link",
         [](const TempFolder& f) {
             f.write("victim", "keep me\n");
             fs::create_symlink(f / "victim", f / "tavelin-log.csv");
             return f.path();
         },
         "Refusing to follow symbolic link for CSV log."},
        {"log file is a FIFO",
         [](const TempFolder& f) {
             ::mkfifo((f / "tavelin-log.csv").c_str(), 0644);
             // Nothing reads from this FIFO, so an ordinary blocking open for writing would hang
             // the test here instead of giving an error.
             return f.path();
         },
         "CSV target is not a regular file."},
    };
    // Counted before any harness exists and again after the last one is destroyed, so a descriptor
    // left open by any of the refusals shows up as a difference.
    const std::size_t descriptorsBefore = openDescriptorCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path target = c.plant(folder);
        Harness h;
        h.configure(target);
        h.row(t0);
        h.sync();
        EXPECT_EQ(h.statuses->back(), (CSVLoggerStatus {std::nullopt, c.error}));
        h.row(t0 + 60s);
        h.flush();
        EXPECT_EQ(h.statuses->size(), 1u) << "stopped: nothing more is tried";
        // Only the case with a linked log file creates this one. Its unchanged text proves that
        // nothing was written through the link.
        if (fs::exists(folder / "victim")) {
            EXPECT_EQ(TempFolder::read(folder / "victim"), "keep me\n");
        }

        // Any changed field starts afresh and clears the status.
        h.configure(folder / "fresh", Rotation::single, 51);
        h.row(t0 + 61s);
        h.sync();
        // The three statuses are the refusal, the empty one published by the new configuration,
        // and the first successful write.
        ASSERT_EQ(h.statuses->size(), 3u);
        EXPECT_EQ(h.statuses->at(1), CSVLoggerStatus {});
        EXPECT_EQ(h.statuses->at(2).lastError, std::nullopt);
    }
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore) << "every descriptor is closed on every path";
}

TEST(CSVLoggerTest, LockedFileKeepsTheNewestTwoHundredRowsAndRetries)
{
    TempFolder folder;
    Harness h;
    h.configure(folder.path());
    h.row(t0);
    h.sync();
    const auto file = folder / "tavelin-log.csv";
    const int other = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    // The lock makes each write attempt fail, so the pending rows grow past the limit of 200 and
    // rows 1 to 50 are dropped. Row 51 is at 14:06:00 and row 50 at 14:05:59. The final 202 lines
    // are the header, the row written before the lock and the 200 kept ones.
    for (int i = 1; i <= 250; ++i)
        h.row(t0 + std::chrono::seconds(i));
    h.sync();
    EXPECT_EQ(h.statuses->back(), (CSVLoggerStatus {file.string(), "CSV log file is locked by another process."}));
    EXPECT_EQ(lineCount(file), 2u);

    ::flock(other, LOCK_UN);
    ::close(other);
    h.flush();
    EXPECT_EQ(lineCount(file), 202u) << "the oldest 50 of the kept rows were dropped";
    const auto text = TempFolder::read(file);
    EXPECT_NE(text.find("\n2025-03-01T14:06:00Z,"), std::string::npos) << "header, first row, then rows 51 ...";
    EXPECT_EQ(text.find("\n2025-03-01T14:05:59Z,"), std::string::npos);
    EXPECT_EQ(h.statuses->back(), (CSVLoggerStatus {file.string(), std::nullopt}));
}

TEST(CSVLoggerTest, BlankFolderLogsNothingAndAnUnchangedConfigurationChangesNothing)
{
    TempFolder folder;
    Harness h;
    // A folder of spaces, tabs and line breaks counts as blank. Logging then does nothing and does
    // not even report an error.
    h.logger->updateConfig({true, " \n\t", Rotation::single, 50});
    h.row(t0);
    h.flush();
    EXPECT_TRUE(h.statuses->empty());

    h.configure(folder.path());
    h.row(t0);
    h.row(t0 + 1s);
    h.configure(folder.path()); // the same again: no flush, status kept
    h.sync();
    EXPECT_EQ(lineCount(folder / "tavelin-log.csv"), 2u);
    EXPECT_EQ(h.statuses->size(), 1u);

    // Switching logging off first writes the row still waiting from 1 s, which makes three lines.
    // The row at 2 s comes after the switch and is ignored.
    h.logger->updateConfig({false, folder.path().string(), Rotation::single, 50}); // flushes under the old one
    h.row(t0 + 2s);
    h.sync();
    EXPECT_EQ(lineCount(folder / "tavelin-log.csv"), 3u);
}

TEST(CSVLoggerTest, ConfigurationJsonIsStrict)
{
    const CSVLoggingConfig config {true, "/tmp/logs", Rotation::perLaunch, 12};
    const auto text = json::encode(config);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"directoryPath":"/tmp/logs","enabled":true,"maxFileSizeMB":12,"rotation":"New file per launch"})");
    EXPECT_EQ(json::decode<CSVLoggingConfig>(*text), config);

    // In order: a missing size, an enumerator's name in place of the stored text, a number for a
    // boolean, and a fraction for a whole number. None of them is converted or filled in with a
    // default.
    const char* refused[] = {
        R"({"directoryPath":"","enabled":true,"rotation":"New file each day"})",
        R"({"directoryPath":"","enabled":true,"maxFileSizeMB":12,"rotation":"daily"})",
        R"({"directoryPath":"","enabled":1,"maxFileSizeMB":12,"rotation":"Single file"})",
        R"({"directoryPath":"","enabled":true,"maxFileSizeMB":12.5,"rotation":"Single file"})",
    };
    for (const char* input : refused)
        EXPECT_FALSE(json::decode<CSVLoggingConfig>(input)) << input;

    // The documents folder is used if it is given, and otherwise "Documents" below the home
    // folder. A relative path with no home to fall back on gives an empty result.
    EXPECT_EQ(CSVLoggingConfig::defaultDirectoryPathFrom(nullptr, "/home/ann"), "/home/ann/Documents/Tavelin Logs");
    EXPECT_EQ(CSVLoggingConfig::defaultDirectoryPathFrom("/data/docs", "/home/ann"), "/data/docs/Tavelin Logs");
    EXPECT_EQ(CSVLoggingConfig::defaultDirectoryPathFrom("relative", nullptr), "");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
