/*
 * Tests the readers of Linux process, system and hardware files. ProcessTable, ProcFs and SysFs
 * each take a root folder, so the tests point them at a recorded fixture or at a TempFolder filled
 * by hand with the same relative paths. A missing or garbled file has to show up as an absent
 * value, an empty list or empty text, not as a wrong number; the text parsers are also tried on
 * their own.
 */
#include <gtest/gtest.h>

#include "fakes/TempFolder.h"
#include "platform/linux/ProcFs.h"
#include "platform/linux/ProcessTable.h"
#include "platform/linux/SysFs.h"
#include "platform/linux/TextParsing.h"
#include "fakes/TestPaths.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Initialised before main runs, so testPaths::sourceDir() must work that early.
const std::filesystem::path fixtures = std::filesystem::path(testPaths::sourceDir()) / "tests/fixtures/linux";

TEST(ProcessTableTest, ParsesStatLinesWhoseNamesHoldBlanksParenthesesAndLineBreaks)
{
    // Fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
    // utime stime cutime cstime priority nice threads itreal starttime vsize rss.
    const std::string tail = " S 1 1 1 0 -1 0 0 0 0 0 250 50 0 0 20 0 1 0 9000 1000 321 18446744073709551615";
    struct Case
    {
        std::string text;
        std::optional<std::string> name;
    };
    // The name reaches from the first opening parenthesis to the last closing one, so (a) b (c))
    // gives "a) b (c)", and only what follows is split at blanks. A negative pid, a line that is
    // cut short or a single bad number such as abc refuses the whole line.
    const Case cases[] = {
        {"42 (bash)" + tail, "bash"},
        {"42 (Web Content)" + tail, "Web Content"},
        {"42 (a) b (c))" + tail, "a) b (c)"},
        {"42 (two\nlines)" + tail, "two\nlines"},
        {"42 ()" + tail, ""},
        {"42 (x) S 1 2 3", std::nullopt}, // cut short
        {"42 x" + tail, std::nullopt},    // no parentheses
        {"-3 (x)" + tail, std::nullopt},
        {"42 (x) S 1 1 1 0 -1 0 0 0 0 0 abc 50 0 0 20 0 1 0 9000 1000 321", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto entry = ProcessTable::parseStat(c.text);
        ASSERT_EQ(entry.has_value(), c.name.has_value());
        if (entry) {
            EXPECT_EQ(entry->name, *c.name);
            EXPECT_EQ(entry->pid, 42);
            EXPECT_EQ(entry->userTicks, 250u);
            EXPECT_EQ(entry->systemTicks, 50u);
            EXPECT_EQ(entry->startTicks, 9000u);
            EXPECT_EQ(entry->residentPages, 321u);
        }
    }
}

TEST(ProcessTableTest, ListsOnlyNumericEntriesAndReadsThem)
{
    TempFolder root;
    root.write("proc/12/stat", "12 (worker (1)) R 1 1 1 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 100 0 5\n");
    root.write("proc/7/stat", "garbage");
    root.write("proc/self/stat", "1 (self)");
    root.write("proc/stat", "cpu 1 2 3 4\n");
    // The explicit length of 38 keeps both zero bytes, which end the two arguments as in a real
    // cmdline file.
    root.write("proc/12/cmdline", std::string("/usr/lib/worker-with-long-name\0--flag\0", 38));
    const ProcessTable table(root.path());
    // Pids are sorted as numbers; as text, 12 would come before 7. Process 7 is listed despite its
    // garbled stat, because only the folder name counts here, and the read below then fails.
    EXPECT_EQ(table.listPids(), (std::vector<std::int32_t>{7, 12}));
    EXPECT_FALSE(table.read(7));
    EXPECT_FALSE(table.read(99));
    const auto entry = table.read(12);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "worker (1)");
    // Taken from the file name of the first argument, since the kernel cuts the name in stat to 15
    // characters.
    EXPECT_EQ(table.commandName(12), "worker-with-long-name");
    // Without a cmdline file the name is empty text.
    EXPECT_EQ(table.commandName(7), "");
}

TEST(ProcessTableTest, MissingProcFolderGivesNothing)
{
    TempFolder root;
    const ProcessTable table(root.path());
    EXPECT_TRUE(table.listPids().empty());
    EXPECT_FALSE(table.read(1));
}

TEST(TextParsingTest, CountsCpuLists)
{
    // Ranges include both ends: 0-3,8,10-11 is 4 + 1 + 2 = 7. One bad part refuses the whole list,
    // and 0-4294967295 would be 2^32 processors, more than an int can count.
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"0-3", 4},
        {"0-3,8,10-11\n", 7},
        {"5", 1},
        {"", std::nullopt},
        {"3-1", std::nullopt},
        {"0-", std::nullopt},
        {"a-b", std::nullopt},
        {"0,,1", std::nullopt},
        {"0-4294967295", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(linuxfs::countCpuList(text), expected);
    }
}

TEST(TextParsingTest, NumbersMustBeWholeTokens)
{
    // Surrounding blanks and the line break that ends such files are allowed, but anything else
    // left over, a value out of range or a minus on an unsigned number is refused.
    EXPECT_EQ(linuxfs::parseInt64(" 42\n"), 42);
    EXPECT_EQ(linuxfs::parseInt64("+7"), 7);
    EXPECT_EQ(linuxfs::parseInt64("-7"), -7);
    EXPECT_FALSE(linuxfs::parseInt64("42abc"));
    EXPECT_FALSE(linuxfs::parseInt64("99999999999999999999"));
    EXPECT_FALSE(linuxfs::parseUInt64("-1"));
    EXPECT_EQ(linuxfs::parseDouble("1.25"), 1.25);
    EXPECT_FALSE(linuxfs::parseDouble("1,25"));
}

TEST(ProcFsTest, ReadsTheLaptopFixture)
{
    const ProcFs proc(fixtures / "laptop-battery");
    const auto stat = proc.stat();
    ASSERT_TRUE(stat);
    ASSERT_TRUE(stat->total);
    EXPECT_EQ(stat->total->user, 1000u);
    EXPECT_EQ(stat->total->softirq, 20u);
    EXPECT_EQ(stat->cores.size(), 2u);
    EXPECT_EQ(stat->bootTimeSeconds, 1765900000);
    const auto memory = proc.memory();
    ASSERT_TRUE(memory);
    // The file counts in kB; the reader multiplies by 1024 and gives bytes.
    EXPECT_EQ(memory->memTotal, 16000000ull * 1024);
    EXPECT_EQ(memory->swapFree, 3000000ull * 1024);
    EXPECT_EQ(memory->zswap, 50000ull * 1024);
    EXPECT_EQ(proc.loadAverages(), (std::array<double, 3>{1.25, 0.80, 0.50}));
    EXPECT_EQ(proc.cpuModelName(), "Intel(R) Core(TM) i7-1185G7 @ 3.00GHz");
}

TEST(ProcFsTest, GarbageAndMissingFilesAreAbsent)
{
    TempFolder root;
    const ProcFs proc(root.path());
    EXPECT_FALSE(proc.stat());
    EXPECT_FALSE(proc.memory());
    EXPECT_FALSE(proc.loadAverages());
    EXPECT_EQ(proc.cpuModelName(), "");

    // The total has an x, cpuX has no number, cpu1 has too few fields and the boot time is a word.
    // The file itself can be read, so stat() gives a result with each of these parts empty.
    root.write("proc/stat", "cpu 1 2 x 4\ncpu0 1 2 3 4 5\ncpuX 9 9 9 9\ncpu1 1 2\nbtime soon\n");
    // Every line fails in its own way: no number, a unit other than kB, no colon, a value that
    // overflows 64 bits when multiplied by 1024, and no name. All fields therefore keep their
    // defaults.
    root.write("proc/meminfo",
               "MemTotal: lots kB\nSwapTotal: 5 MB\nNoColon 5 kB\nAnonPages: 18446744073709551615 kB\n:\n");
    // nan is refused even though number parsers may accept the word, and one bad value drops all
    // three averages.
    root.write("proc/loadavg", "1.0 nan 2.0\n");
    const auto stat = proc.stat();
    ASSERT_TRUE(stat);
    EXPECT_FALSE(stat->total);
    EXPECT_TRUE(stat->cores.empty()) << "a garbled core line must not shift the others";
    EXPECT_FALSE(stat->bootTimeSeconds);
    const auto memory = proc.memory();
    ASSERT_TRUE(memory);
    EXPECT_EQ(*memory, ProcFs::MemInfo{});
    EXPECT_FALSE(proc.loadAverages());
}

TEST(ProcFsTest, AGarbledCoreLineDropsTheCoresButNotTheBootTime)
{
    TempFolder root;
    // Only cpu1 is garbled. Skipping just that line would put the ticks of cpu2 at position 1,
    // where they would pass for those of cpu1.
    root.write("proc/stat", "cpu 4 0 4 8 0\ncpu0 2 0 2 4 0\ncpu1 2 x 2 4 0\ncpu2 2 0 2 4 0\nbtime 1765900000\n");
    const auto stat = ProcFs(root.path()).stat();
    ASSERT_TRUE(stat);
    EXPECT_TRUE(stat->total);
    EXPECT_TRUE(stat->cores.empty());
    EXPECT_EQ(stat->bootTimeSeconds, 1765900000);
}

TEST(ProcFsTest, ReadsTheMemoryStallShares)
{
    using Stall = ProcFs::MemoryStall;
    // The pair holds avg10 of the some line, then of the full line. Without a full line the second
    // value is 0, but without a usable some line there is no result. avg10 is a percentage, so 250
    // is refused like nan.
    const std::pair<const char*, std::optional<Stall>> cases[] = {
        {"some avg10=12.50 avg60=4.10 avg300=1.02 total=48211930\nfull avg10=3.25 avg60=1.00 avg300=0.20 total=9\n",
         Stall{12.5, 3.25}},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n", Stall{0, 0}},
        {"full avg10=3.25 avg60=1.00 avg300=0.20 total=9\n", std::nullopt},
        {"some avg10=nan avg60=0.00 avg300=0.00 total=0\n", std::nullopt},
        {"some avg10=250 avg60=0.00\n", std::nullopt},
        {"some avg60=1.00\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, stall] : cases) {
        SCOPED_TRACE(text);
        // A fresh folder for each case keeps a file from an earlier one out of the result.
        TempFolder root;
        root.write("proc/pressure/memory", text);
        EXPECT_EQ(ProcFs(root.path()).memoryStall(), stall);
    }
    TempFolder none;
    EXPECT_FALSE(ProcFs(none.path()).memoryStall()) << "a kernel without pressure information";
}

TEST(SysFsTest, ReadsPowerSuppliesGraphicsAndMachineFacts)
{
    const SysFs sys(fixtures / "laptop-battery");
    const auto supplies = sys.powerSupplies();
    ASSERT_TRUE(supplies);
    ASSERT_EQ(supplies->size(), 2u);
    EXPECT_EQ((*supplies)[0].name, "AC");
    // The value 0 means present but unplugged, which differs from the absent energyNow below.
    EXPECT_EQ((*supplies)[0].online, 0);
    EXPECT_EQ((*supplies)[1].type, "Battery");
    // The kernel reports microvolts, so this is 12.5 V.
    EXPECT_EQ((*supplies)[1].voltageNow, 12500000);
    EXPECT_FALSE((*supplies)[1].energyNow);
    EXPECT_EQ(sys.gpuBusyPercents(), (std::vector<std::int64_t>{12, 40}));
    EXPECT_EQ(sys.dmi("product_name"), "ThinkPad X1 Carbon") << "text ends at the first zero byte";
    EXPECT_EQ(sys.dmi("board_name"), "");
    EXPECT_EQ(sys.platformProfile(), "low-power");
    EXPECT_EQ(sys.onlineCpuCount(), 2);
    // This machine does not tell two kinds of core apart, so there is no count rather than 0; the
    // hybrid fixture below has 4 and 8.
    EXPECT_FALSE(sys.performanceCpuCount());

    const SysFs hybrid(fixtures / "laptop-ac");
    EXPECT_TRUE(hybrid.gpuBusyPercents().empty());
    EXPECT_EQ(hybrid.performanceCpuCount(), 4);
    EXPECT_EQ(hybrid.efficiencyCpuCount(), 8);

    TempFolder empty;
    // A missing folder gives no result at all, so it can be told from a machine that lists no
    // supplies.
    EXPECT_FALSE(SysFs(empty.path()).powerSupplies());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
