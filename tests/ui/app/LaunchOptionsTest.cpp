/*
 * Checks how launch settings become options: parseSnapshotDelay turns an optional text in seconds
 * into milliseconds, and LaunchOptions::fromEnvironment gathers the folder and the delay through a
 * lookup function passed to it. The tests pass a lookup that reads a map in place of the process
 * environment, so each step can replace the whole map and see just its own variables.
 */
#include "ui/app/LaunchOptions.h"

#include <map>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using std::chrono::milliseconds;

TEST(LaunchOptionsTest, SnapshotDelayMustBeAWholeNumber)
{
    const struct
    {
        std::optional<std::string_view> text;
        milliseconds delay;
    } cases[] = {
        {std::nullopt, milliseconds(4000)},
        {"", milliseconds(4000)},
        {"0.5", milliseconds(500)},
        {"2", milliseconds(2000)},
        {"+1.5", milliseconds(1500)},
        {" 0.5", milliseconds(4000)}, // a leading blank makes it unreadable
        {"0.5 ", milliseconds(4000)},
        {"0.5s", milliseconds(4000)},
        {"abc", milliseconds(4000)},
        {"+-1", milliseconds(4000)},
        {"nan", milliseconds(4000)},
        {"inf", milliseconds(4000)},
        {"1e400", milliseconds(4000)},
        {"-3", milliseconds(0)}, // due at once
        {"1e12", milliseconds(2147483647)},
    };
    // Fractions and a leading plus are read, so "+1.5" gives 1500 ms. Absent, unreadable or
    // non-finite text falls back to 4000 ms, while readable numbers out of range are clamped: "-3"
    // to 0 and "1e12" to 2147483647.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? std::string(*c.text) : "absent");
        EXPECT_EQ(parseSnapshotDelay(c.text), c.delay);
    }
}

std::map<std::string, std::string> environment;

std::optional<std::string> lookup(const char* name)
{
    const auto found = environment.find(name);
    return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
}

TEST(LaunchOptionsTest, SnapshotModeIsOnWheneverTheFolderIsSet)
{
    environment = {};
    EXPECT_FALSE(LaunchOptions::fromEnvironment(lookup).snapshotFolder);
    // A variable set to nothing still counts as set: lookup returns an empty string here, not
    // nullopt.
    environment = {{"CVN_SNAPSHOT", ""}};
    EXPECT_EQ(LaunchOptions::fromEnvironment(lookup).snapshotFolder, "");
    environment = {{"CVN_SNAPSHOT", "/tmp/pictures"}, {"CVN_SNAPSHOT_DELAY", "0.25"}};
    const auto options = LaunchOptions::fromEnvironment(lookup);
    EXPECT_EQ(options.snapshotFolder, "/tmp/pictures");
    EXPECT_EQ(options.snapshotDelay, milliseconds(250));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
