/*
 * Checks how desktop entry files become an index from programs to applications.
 * DesktopEntryIndex::parse turns one file's text into an Entry or nothing; the index reads whole
 * folders in order of priority and then answers entryForProgram from a list of candidate program
 * names.
 */
#include "platform/linux/DesktopEntryIndex.h"

#include <gtest/gtest.h>

#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(DesktopEntryIndexTest, ParsesOnlyVisibleApplicationsAndTheirPrograms)
{
    struct Case
    {
        const char* name;
        const char* text;
        // The encoding after the dot is ignored. For de_CH the name is looked for under de_CH,
        // then de, then without a locale, so de_AT ends at the de name.
        const char* locale;
        // std::nullopt stands for text that yields no entry: hidden, not an application, without a
        // name, or without the right group.
        std::optional<DesktopEntryIndex::Entry> expected;
    };
    // Programs are kept as bare file names, so /usr/bin/editor %F gives editor. In the env case,
    // env and its assignment are passed over, the quotes hold the path with a blank together as
    // game, and TryExec adds game-launcher. NoDisplay only sets a flag, whereas Hidden drops the
    // entry.
    const Case cases[] = {
        {"plain", "[Desktop Entry]\nType=Application\nName=Editor\nExec=/usr/bin/editor %F\nIcon=accessories-text-editor\n",
         "C", DesktopEntryIndex::Entry{"id", "Editor", {"editor"}, false, "accessories-text-editor"}},
        {"localized, most specific first",
         "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
         "Name[de_CH]=Dateie\nExec=nautilus\n",
         "de_CH.UTF-8", DesktopEntryIndex::Entry{"id", "Dateie", {"nautilus"}, false, ""}},
        {"language only", "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nExec=nautilus\n",
         "de_AT.UTF-8", DesktopEntryIndex::Entry{"id", "Dateien", {"nautilus"}, false, ""}},
        {"env, quotes, TryExec",
         "[Desktop Entry]\nType=Application\nName=Game\n"
         "Exec=env GDK_BACKEND=x11 \"/opt/My Game/game\" --fullscreen\nTryExec=game-launcher\nNoDisplay=true\n"
         "Icon=/opt/My Game/icon.png\n",
         "C", DesktopEntryIndex::Entry{"id", "Game", {"game", "game-launcher"}, true, "/opt/My Game/icon.png"}},
        {"other groups are not the entry",
         "[Desktop Action new]\nName=New Window\nExec=other\n[Desktop Entry]\n"
         "Type=Application\nName=Browser\nExec=browser\n",
         "C", DesktopEntryIndex::Entry{"id", "Browser", {"browser"}, false, ""}},
        {"the first key counts", "[Desktop Entry]\nType=Application\nName=First\nName=Second\n", "C",
         DesktopEntryIndex::Entry{"id", "First", {}, false, ""}},
        {"hidden", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", "C", std::nullopt},
        {"a link", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n", "C", std::nullopt},
        {"no name", "[Desktop Entry]\nType=Application\nExec=tool\n", "C", std::nullopt},
        {"no group", "Type=Application\nName=Loose\n", "C", std::nullopt},
        {"garbage", "\x01\x02[Desktop Entry\n==\n", "C", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopEntryIndex::parse(c.text, "id", c.locale), c.expected);
    }
}

TEST(DesktopEntryIndexTest, EarlierFoldersWinAndMenuEntriesArePreferred)
{
    TempFolder folder;
    const auto entry = [](const char* name, const char* exec, bool noDisplay = false) {
        return std::string("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec +
               (noDisplay ? "\nNoDisplay=true\n" : "\n");
    };
    // The hidden copy in the first folder claims the id, so the visible one under system is not
    // used and the program tool finds no entry.
    folder.write("home/org.example.Tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nHidden=true\n");
    // A subfolder becomes part of the id: kde/konsole.desktop is kde-konsole.
    folder.write("home/kde/konsole.desktop", entry("Konsole (user)", "konsole"));
    folder.write("system/org.example.Tool.desktop", entry("Tool", "tool"));
    folder.write("system/kde/konsole.desktop", entry("Konsole", "konsole"));
    // Three entries run viewer. This one comes first by name but is NoDisplay, so it has to lose
    // to an entry shown in menus.
    folder.write("system/aaa-handler.desktop", entry("Handler", "viewer", true));
    folder.write("system/zzz-viewer.desktop", entry("Viewer", "viewer"));
    folder.write("system/viewer.desktop", entry("Plain Viewer", "viewer"));
    // Built after all files are written; the folder listed first has priority.
    const DesktopEntryIndex index({folder / "home", folder / "system"}, "C");

    EXPECT_FALSE(index.entries().count("org.example.Tool")); // hidden by the user's own copy
    EXPECT_EQ(index.entries().at("kde-konsole").name, "Konsole (user)");
    // An empty name and a repeated one are harmless, and no match gives a null pointer, which is
    // why the lookups below assert before they read the id.
    EXPECT_EQ(index.entryForProgram({"", "tool", "tool"}), nullptr);
    ASSERT_NE(index.entryForProgram({"viewer"}), nullptr);
    EXPECT_EQ(index.entryForProgram({"viewer"})->id, "viewer");
    ASSERT_NE(index.entryForProgram({"python3", "konsole"}), nullptr); // argv[0] when the executable is unknown
    // Candidates without an entry, here python3, are passed over in favour of a later one.
    EXPECT_EQ(index.entryForProgram({"python3", "konsole"})->id, "kde-konsole");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
