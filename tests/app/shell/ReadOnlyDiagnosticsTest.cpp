/*
 * Checks a recorder that appends one JSON line of counts to a file when it starts and again every
 * five seconds. It takes the counts from a fake source, and the time and its timer from a manual
 * queue, so the tests decide when a line is due. The cases cover which channels and paths start it
 * at all, the exact text of a line, how the file is created or extended, and what happens when
 * writing fails.
 */
#include "app/shell/ReadOnlyDiagnostics.h"

#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using json::Json;
using Channel = AppConfiguration::Channel;

class FakeDiagnosticsSource final : public ReadOnlyDiagnosticsSource
{
public:
    // The text under "timestamp" is there to be overwritten: a line that still holds it shows that
    // the recorder did not put in its own time.
    Json readOnlyDiagnosticCounts() const override
    {
        return {{"chartInterval", 1.5},        {"displayRevision", 7},    {"historyHardLimit", 3600},
                {"lastSampleAge", 0.25},       {"liveDisplayVisible", true}, {"maxSeriesSamples", 0},
                {"oldestSampleAge", 0},        {"seriesCount", 0},        {"sensorInterval", 2.0},
                {"sessionSeconds", 12.5},      {"totalSamples", 0},       {"timestamp", "replaced"}};
    }
    bool appHidden() const override { return false; }
    // The second window has an empty id, which must still appear in the output.
    std::vector<Window> windows() const override { return {{"main", false, true, true}, {"", true, false, false}}; }
};

AppConfiguration configuration(Channel channel)
{
    AppConfiguration config;
    config.channel = channel;
    return config;
}

// Splits at line breaks, so a closing line break adds no empty entry and the size equals the
// number of lines written.
std::vector<std::string> lines(const std::filesystem::path& file)
{
    std::vector<std::string> result;
    std::istringstream stream(TempFolder::read(file));
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

class ReadOnlyDiagnosticsTest : public ::testing::Test
{
protected:
    // Takes the path as an argument instead of from the process environment. The result is null
    // when the recorder must not run.
    std::unique_ptr<ReadOnlyDiagnostics> start(Channel channel, std::optional<std::string> path)
    {
        return ReadOnlyDiagnostics::fromEnvironment(source, configuration(channel), queue, queue.clock(), path);
    }

    // A recorder held by a test is destroyed before these members, so the queue and source it was
    // given are still there when it ends.
    TempFolder temp;
    ManualMainQueue queue;
    FakeDiagnosticsSource source;
};

TEST_F(ReadOnlyDiagnosticsTest, RunsOnlyInChannelsThatNeverTalkToTheHelper)
{
    const auto file = temp / "metrics.jsonl";
    for (const Channel channel : {Channel::local, Channel::beta, Channel::production}) {
        SCOPED_TRACE(static_cast<int>(channel));
        EXPECT_EQ(start(channel, file.string()), nullptr);
        // Refusing must come before the file is opened, or an empty file would be left behind.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // In an allowed channel the path decides: none, an empty one and one in a folder that does not
    // exist each give no recorder.
    EXPECT_EQ(start(Channel::test, std::nullopt), nullptr);
    EXPECT_EQ(start(Channel::test, ""), nullptr);
    EXPECT_EQ(start(Channel::test, (temp / "missing/folder/m.jsonl").string()), nullptr);
    EXPECT_NE(start(Channel::development, file.string()), nullptr);
}

TEST_F(ReadOnlyDiagnosticsTest, WritesASortedLineAtOnceAndEveryFiveSeconds)
{
    const auto file = temp / "metrics.jsonl";
    auto recorder = start(Channel::test, file.string());
    ASSERT_NE(recorder, nullptr);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The queue has not moved yet, so this line was written during the start itself.
    auto written = lines(file);
    ASSERT_EQ(written.size(), 1u);
    // Keys come in alphabetical order, with the recorder's own ones, such as the process id,
    // sorted in among those of the source. Only the start and end are compared as text, because
    // the timestamp between them is checked as a number below.
    const std::string expectedStart =
        R"({"appHidden":false,"chartInterval":1.5,"displayRevision":7,"helperTransportEnabled":false,)"
        R"("historyHardLimit":3600,"lastSampleAge":0.25,"liveDisplayVisible":true,"maxSeriesSamples":0,)"
        R"("oldestSampleAge":0,"pid":)"
        + std::to_string(::getpid())
        + R"(,"sensorInterval":2.0,"seriesCount":0,"sessionSeconds":12.5,"timestamp":)";
    EXPECT_EQ(written[0].substr(0, expectedStart.size()), expectedStart);
    const std::string expectedEnd =
        R"(,"totalSamples":0,"windows":[{"id":"main","miniaturized":false,"occlusionVisible":true,"visible":true},)"
        R"({"id":"","miniaturized":true,"occlusionVisible":false,"visible":false}]})";
    EXPECT_EQ(written[0].substr(written[0].size() - expectedEnd.size()), expectedEnd);
    const auto parsed = json::parse(written[0]);
    ASSERT_TRUE(parsed);
    EXPECT_DOUBLE_EQ((*parsed)["timestamp"].get<double>(), secondsSinceEpoch(queue.clock().wallNow()));

    // At 4999 ms there is still one line; the next millisecond brings the second and five more
    // seconds the third.
    queue.advanceBy(std::chrono::milliseconds(4999));
    EXPECT_EQ(lines(file).size(), 1u);
    queue.advanceBy(std::chrono::milliseconds(1));
    queue.advanceBy(std::chrono::seconds(5));
    EXPECT_EQ(lines(file).size(), 3u);

    recorder->stop();
    // A second stop must do no harm, and neither may leave a timer that writes again.
    recorder->stop();
    queue.advanceBy(std::chrono::seconds(20));
    EXPECT_EQ(lines(file).size(), 3u);
}

TEST_F(ReadOnlyDiagnosticsTest, AppendsToAnExistingFileAndKeepsItsPermissions)
{
    // Permissions other than those given to a new file show that an existing one is left as it
    // was, and the earlier line shows that it is not cut off.
    const auto file = temp.write("metrics.jsonl", "earlier line\n");
    ::chmod(file.c_str(), 0640);
    auto recorder = start(Channel::test, file.string());
    ASSERT_NE(recorder, nullptr);
    const auto written = lines(file);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "earlier line");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(ReadOnlyDiagnosticsTest, FallsSilentAfterAFailedWrite)
{
    // /dev/full opens but refuses every write.
    auto recorder = start(Channel::test, "/dev/full");
    ASSERT_NE(recorder, nullptr);
    // The write made during the start has already failed, so the recorder is returned but is no
    // longer running.
    EXPECT_FALSE(recorder->running());
    queue.advanceBy(std::chrono::seconds(10));
    // Nothing may stay scheduled, so a failed recorder does not try again every five seconds.
    EXPECT_EQ(queue.pendingTaskCount(), 0u);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
