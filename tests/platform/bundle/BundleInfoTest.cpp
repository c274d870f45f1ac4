/*
 * Checks that the info dictionary reader returns the parsed object for a good file and an empty
 * object, not an error, for a bad one. The other tests run the same reader on the Info.json in the
 * build tree and look up the folder of the running program.
 */
#include "platform/bundle/BundleInfo.h"

#include <gtest/gtest.h>

#include "fakes/TempFolder.h"
#include "fakes/TestPaths.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(BundleInfoTest, ReadsAnObjectAndFallsBackToAnEmptyOne)
{
    TempFolder folder;
    const auto good = folder.write("good.json", R"({"TavelinChannel": "beta", "n": 1})");
    EXPECT_EQ(BundleInfo::readInfoDictionary(good), (json::Json{{"TavelinChannel", "beta"}, {"n", 1}}));

    // Each file is bad in its own way: text that ends inside the object, valid JSON whose top
    // level is an array, and a file one byte over the limit.
    const std::pair<const char*, std::string> broken[] = {
        {"not json", "{\"TavelinChannel\": "},
        {"array", "[\"TavelinChannel\"]"},
        {"too large", std::string(BundleInfo::maxFileBytes + 1, ' ')},
    };
    for (const auto& [name, contents] : broken) {
        SCOPED_TRACE(name);
        EXPECT_EQ(BundleInfo::readInfoDictionary(folder.write(name, contents)), json::Json::object());
    }
    EXPECT_EQ(BundleInfo::readInfoDictionary(folder / "missing.json"), json::Json::object());
}

TEST(BundleInfoTest, BuildWritesTheDictionaryBesideThePrograms)
{
    // Needs the build to have put Info.json into bin. Without it the reader gives an empty object,
    // value() falls back to "" and the comparison fails.
    const auto info = BundleInfo::readInfoDictionary(std::filesystem::path(testPaths::binaryDir()) / "bin" / "Info.json");
    EXPECT_EQ(info.value("CFBundleIdentifier", ""), "com.pellam.corvane");
    EXPECT_TRUE(info.contains("TavelinChannel"));
}

TEST(BundleInfoTest, FindsTheRunningExecutable)
{
    const auto folder = BundleInfo::executableFolder();
    // The next line dereferences the result, so the test has to stop here when there is no folder.
    ASSERT_TRUE(folder);
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
