#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// The installed applications' desktop entries, read (never run) from the freedesktop
// "applications" folders, and the match from a running program to its entry. An entry's id is its
// path below the folder with "/" turned into "-" and without ".desktop" ("org.gnome.Nautilus");
// an earlier folder hides an entry of the same id in a later one, a hidden entry included. Files
// are size-bounded and parsed totally: anything unreadable is skipped. Immutable once built, so
// any thread may read it.
class DesktopEntryIndex
{
public:
    struct Entry
    {
        std::string id;
        std::string name;                     // localized where the entry has the user's language
        std::vector<std::string> executables; // base names from Exec and TryExec
        bool noDisplay = false;               // not meant for menus (helpers, handlers)
        std::string icon;                     // an icon theme name or an absolute file path; may be empty
        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t maxFileBytes = 64 * 1024;
    static constexpr std::size_t maxEntries = 4096;

    DesktopEntryIndex() = default;
    // Reads every "*.desktop" below each folder, the first folder first. `locale` is the user's
    // message locale ("de_CH.UTF-8@euro", "C"), used to choose Name[…].
    DesktopEntryIndex(const std::vector<std::filesystem::path>& folders, std::string_view locale);

    // $XDG_DATA_HOME/applications (or ~/.local/share/applications), then each of $XDG_DATA_DIRS
    // (or /usr/local/share:/usr/share) with "/applications".
    static std::vector<std::filesystem::path> standardFolders();
    // LC_ALL, else LC_MESSAGES, else LANG.
    static std::string messageLocale();

    // The entry for a program: the first of the names (executable, argv[0], process name) that an
    // entry runs; among several entries the one shown in menus, then the one whose id is the
    // name, then the smallest id.
    const Entry* entryForProgram(const std::vector<std::string>& names) const;
    const std::map<std::string, Entry>& entries() const { return m_entries; }

    // One file's contents: absent unless it is a visible application ("Type=Application", not
    // "Hidden") with a name.
    static std::optional<Entry> parse(std::string_view text, std::string id, std::string_view locale);

private:
    std::map<std::string, Entry> m_entries;
    std::map<std::string, std::vector<std::string>> m_byExecutable; // program → entry ids, in id order
};

} // namespace tavelin
