#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tavelin {

// What the setgid installation creates belongs to its user's real group, never to the product group.
//
// The kernel gives a new file or folder the creating thread's file-system group, which follows the
// effective group: in secure mode the product group. Every user's copy of the application holds
// that group, so a folder made with it under a umask such as 002 would be writable by every other
// user through their copy (their copy may be pointed at this user's folders by XDG_*_HOME).
//
// The file-system group is set to the real group once, first thing in main() and before any
// thread exists: threads take their creator's credentials, so every file and folder made in the
// process afterwards (settings, history, logs, reports, exports, pictures, and the caches Qt and
// its libraries write) carries the user's group. A per-call setfsgid() or an fchown() after each
// creation would miss what the libraries create, and a user who is not a member of their own real
// group (no supplementary groups) could not even fchown to it while the file-system group is the
// product group. What the change does not touch: the effective and saved group stay the product
// group (the helper checks them and SO_PEERCRED carries the effective one), and the process
// stays non-dumpable (the kernel makes it so on a change of the file-system group as well).
// Access checks on files use the file-system group too; nothing the application reads or
// connects to grants the product group anything (the group has no members and owns no file
// but the application itself; the helper's and the SMC device's sockets are 0666).
//
// True when the file-system group is the real group (at once outside secure mode, where they
// match); false when there was already a second thread (nothing is changed then) or the kernel
// refused.
bool createFilesWithTheUsersGroup();

// Where the application's files live under its user's home, and the folders above them.
struct UserFilePlaces
{
    // A folder given by an absolute XDG_*_HOME, or the home folder, with the folders below it that
    // lead to the base folder (".config", ".local/share", ...): the walk opens those below without
    // following symbolic links.
    struct Base
    {
        std::filesystem::path start;
        std::vector<std::string> below;
        // Whether `start` itself may be mended (a folder from an XDG_*_HOME; never the home folder).
        bool startMayBeMended = false;
    };
    struct Place
    {
        Base base;
        // Folders below the base folder that are not the application's own (the autostart folder).
        std::vector<std::string> between;
        // The application's own entry there: a folder (mended with all it holds) or a file.
        std::string own;
    };
    std::vector<Place> places;
};

// The places of the application's folders and files for a home folder and the XDG_*_HOME values
// (a relative or empty value is ignored, as the base-directory rules ask): its own folder under
// the configuration, data, state and cache folders, and its autostart entry.
UserFilePlaces userFilePlaces(const std::string& home,
                              const std::optional<std::string>& configHome,
                              const std::optional<std::string>& dataHome,
                              const std::optional<std::string>& stateHome,
                              const std::optional<std::string>& cacheHome);
// The same from this process's environment.
UserFilePlaces userFilePlacesFromEnvironment();

struct ProductGroupMend
{
    // Entries whose group or mode was changed.
    std::vector<std::filesystem::path> mended;
    // Entries of another user where the application keeps its own (in its folders, or in place of
    // one of them): set aside as "<name>.uid-<owner>", never opened or descended into.
    std::vector<std::filesystem::path> foreign;
    // The same that could not be set aside (a name in the way): left where they are.
    std::vector<std::filesystem::path> foreignLeft;
    // Whether the walk stopped at its bound on entries or depth.
    bool bounded = false;
};

// Mends what an earlier version left with the product group, for `user` whose real group is
// `userGroup`:
// - the application's own folders and everything of the user's in them: the product group gives
//   way to the user's group, and no folder or file stays writable by its group or by others (nor
//   a folder setgid);
// - the folders above them up to the base folder (~/.config, ~/.local/share, the autostart
//   folder), which are not the application's: only the product group gives way, the mode stays.
// Nothing is followed: every step opens its folder with O_NOFOLLOW, and a symbolic link, a device
// or a pipe is never opened, changed or descended into. A folder is made safe before its entries
// are looked at, so that no other user can swap an entry between the look and the change. Entries
// of other users (a settings file, a link, a folder planted in place of the application's own)
// are renamed aside and listed, so that the application neither reads nor writes them as its own. At most
// `maximumEntries` entries are looked at, at most `maximumDepth` folders deep, so a planted tree cannot hold up a
// launch.
ProductGroupMend mendProductGroupLeftovers(const UserFilePlaces& places,
                                           uid_t user,
                                           gid_t userGroup,
                                           gid_t productGroup,
                                           std::size_t maximumEntries = 10000,
                                           int maximumDepth = 8);

} // namespace tavelin
