/*
 * Checks how starting at login is switched on and off through a desktop entry file in the user's
 * autostart folder. The folder is worked out first from the two environment values, then handed to
 * the item object together with the entry's name and the program's path. The tests work in
 * temporary folders and look at the file itself as well as at what isEnabled reports, since the
 * state lives in that file.
 */
#include "platform/login/LoginItemService.h"

#include <gtest/gtest.h>

#include "fakes/TempFolder.h"

#include <sys/stat.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(XdgAutostartLoginItemsTest, FolderFollowsXdgRules)
{
    EXPECT_EQ(XdgAutostartLoginItems::autostartFolderFrom("/cfg", "/home/u"), std::filesystem::path("/cfg/autostart"));
    // A relative first value is ignored, so the folder falls back to .config under the home
    // folder.
    EXPECT_EQ(XdgAutostartLoginItems::autostartFolderFrom("relative", "/home/u"),
              std::filesystem::path("/home/u/.config/autostart"));
    EXPECT_EQ(XdgAutostartLoginItems::autostartFolderFrom(nullptr, nullptr), std::nullopt);
    // A relative home is no better than none: without an absolute base there is no folder to
    // return.
    EXPECT_EQ(XdgAutostartLoginItems::autostartFolderFrom(nullptr, "relative"), std::nullopt);
}

TEST(XdgAutostartLoginItemsTest, EnablingWritesAnEntryAndDisablingRemovesIt)
{
    TempFolder home;
    const auto folder = *XdgAutostartLoginItems::autostartFolderFrom(nullptr, home.path().c_str());
    XdgAutostartLoginItems items(folder, "com.pellam.corvane", "/opt/Tavelin/bin/corvane");
    EXPECT_FALSE(items.isEnabled());

    ASSERT_TRUE(items.setEnabled(true));
    EXPECT_TRUE(items.isEnabled());
    EXPECT_EQ(items.entryPath(), folder / "com.pellam.corvane.desktop");
    const std::string text = TempFolder::read(items.entryPath());
    EXPECT_NE(text.find("Exec=\"/opt/Tavelin/bin/corvane\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);

    ASSERT_TRUE(items.setEnabled(true)); // again: replaced, still one entry
    ASSERT_TRUE(items.setEnabled(false));
    EXPECT_FALSE(items.isEnabled());
    EXPECT_FALSE(std::filesystem::exists(items.entryPath()));
    EXPECT_TRUE(items.setEnabled(false)); // nothing to remove is not a failure
}

TEST(XdgAutostartLoginItemsTest, AnEntryTheUserSwitchedOffOrAFolderInItsPlaceIsNotEnabled)
{
    TempFolder home;
    XdgAutostartLoginItems items(home.path(), "app", "/bin/app");
    // The file exists here, so its presence alone must not count as enabled: Hidden=true turns the
    // entry off.
    home.write("app.desktop", "[Desktop Entry]\nHidden=true\n");
    EXPECT_FALSE(items.isEnabled());
    std::filesystem::remove(home / "app.desktop");
    std::filesystem::create_directory(home / "app.desktop");
    EXPECT_FALSE(items.isEnabled());
    EXPECT_FALSE(items.setEnabled(true)); // a folder is never replaced
}

TEST(XdgAutostartLoginItemsTest, ExecLineQuotesReservedCharacters)
{
    // The value is unescaped twice by its reader, first as a desktop entry string and then as a
    // quoted argument. So $ becomes \\$, the quote becomes \\", and the single backslash becomes
    // four. The percent sign is doubled because a lone one starts a field code.
    const auto entry = XdgAutostartLoginItems::desktopEntry("/home/a b/100%/$x\"q\\");
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->find(R"(Exec="/home/a b/100%%/\\$x\\"q\\\\")"), std::string::npos) << *entry;
    // A line break would end the Exec line and let the rest of the path be read as another key, so
    // no entry is made.
    EXPECT_EQ(XdgAutostartLoginItems::desktopEntry("/tmp/evil\nExec=rm"), std::nullopt);
}

TEST(XdgAutostartLoginItemsTest, AFolderThatCannotBeCreatedIsReported)
{
    TempFolder home;
    home.write("blocked", "a file where the folder should be");
    XdgAutostartLoginItems items(home / "blocked", "app", "/bin/app");
    const auto result = items.setEnabled(true);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
