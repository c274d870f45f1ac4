#include "platform/identity/UserFileGroup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/TavelinIdentity.h"
#include "platform/files/UniqueFd.h"

namespace tavelin {

namespace {

// The number on the "Threads:" line of /proc/self/status; 0 when it cannot be read.
long threadsOfThisProcess()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0)
            return std::strtol(line.c_str() + 8, nullptr, 10);
    }
    return 0;
}

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Walk
{
public:
    Walk(uid_t user,
         gid_t userGroup,
         gid_t productGroup,
         std::size_t maximumEntries,
         int maximumDepth,
         ProductGroupMend& result)
        : m_user(user)
        , m_userGroup(userGroup)
        , m_productGroup(productGroup)
        , m_entriesLeft(maximumEntries)
        , m_maximumDepth(maximumDepth)
        , m_result(result)
    {
    }

    // A folder above the application's own: only the group it was given goes.
    void mendShared(int fd, const std::filesystem::path& path)
    {
        struct stat info
        {
        };
        if (::fstat(fd, &info) != 0 || info.st_uid != m_user || info.st_gid != m_productGroup)
            return;
        if (::fchown(fd, static_cast<uid_t>(-1), m_userGroup) == 0)
            m_result.mended.push_back(path);
    }

    // The application's own folder (open, not followed) and all of the user's below it.
    void mendOwnFolder(int fd, const std::filesystem::path& path, int depth)
    {
        struct stat info
        {
        };
        if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))
            return;
        if (info.st_uid != m_user)
            return;
        // Made safe first: afterwards only this user can change what the folder holds.
        if (!mendOwn(fd, info, path))
            return;
        if (depth >= m_maximumDepth) {
            m_result.bounded = true;
            return;
        }
        const int listing = ::dup(fd);
        if (listing < 0)
            return;
        DIR* folder = ::fdopendir(listing);
        if (folder == nullptr) {
            ::close(listing);
            return;
        }
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (m_entriesLeft == 0) {
                m_result.bounded = true;
                break;
            }
            --m_entriesLeft;
            mendOwnEntry(fd, std::string(name), path / std::string(name), depth);
        }
        ::closedir(folder);
    }

    // Another user's entry where the application keeps its own (planted while the folder was
    // writable by the group): renamed within its folder, never opened, so that nothing of it is
    // read or written as the application's. It cannot be removed: what it holds is not ours.
    void setAside(int parent, const std::string& name, const std::filesystem::path& path, uid_t owner)
    {
        const std::string aside = name + ".uid-" + std::to_string(owner);
        if (::renameat2(parent, name.c_str(), parent, aside.c_str(), RENAME_NOREPLACE) == 0)
            m_result.foreign.push_back(path);
        else
            m_result.foreignLeft.push_back(path);
    }

    // An entry of the application's own by name in the open folder `parent` (already safe).
    void mendOwnEntry(int parent, const std::string& name, const std::filesystem::path& path, int depth)
    {
        struct stat info
        {
        };
        if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (info.st_uid != m_user) {
            setAside(parent, name, path, info.st_uid);
            return;
        }
        // The user's links, pipes, sockets and devices are neither opened nor changed.
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
            return;
        if (S_ISDIR(info.st_mode)) {
            UniqueFd folder(::openat(parent, name.c_str(), folderFlags));
            if (folder.get() >= 0)
                mendOwnFolder(folder.get(), path, depth + 1);
            return;
        }
        // A regular file of this user in a folder only this user can change: by name, with no
        // link followed (AT_SYMLINK_NOFOLLOW refuses a link rather than change its target).
        bool changed = false;
        if (info.st_gid == m_productGroup)
            changed = ::fchownat(parent, name.c_str(), static_cast<uid_t>(-1), m_userGroup, AT_SYMLINK_NOFOLLOW) == 0;
        const mode_t mode = info.st_mode & 07777;
        const mode_t safe = mode & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
        // A change of group clears the setgid and setuid bits of a file already; the file keeps
        // the mode it has then.
        if (safe != mode &&
            ::fchmodat(parent, name.c_str(), safe & ~static_cast<mode_t>(S_ISUID | S_ISGID), AT_SYMLINK_NOFOLLOW) == 0)
            changed = true;
        if (changed)
            m_result.mended.push_back(path);
    }

private:
    bool mendOwn(int fd, const struct stat& info, const std::filesystem::path& path)
    {
        bool changed = false;
        if (info.st_gid == m_productGroup) {
            if (::fchown(fd, static_cast<uid_t>(-1), m_userGroup) != 0)
                return false;
            changed = true;
        }
        const mode_t mode = info.st_mode & 07777;
        const mode_t safe = mode & ~static_cast<mode_t>(S_IWGRP | S_IWOTH | S_ISGID);
        if (safe != mode) {
            if (::fchmod(fd, safe) != 0)
                return false;
            changed = true;
        }
        if (changed)
            m_result.mended.push_back(path);
        return true;
    }

    uid_t m_user;
    gid_t m_userGroup;
    gid_t m_productGroup;
    std::size_t m_entriesLeft;
    int m_maximumDepth;
    ProductGroupMend& m_result;
};

std::optional<std::filesystem::path> absoluteOrNone(const std::optional<std::string>& value)
{
    if (value && !value->empty() && value->front() == '/')
        return std::filesystem::path(*value);
    return std::nullopt;
}

std::optional<std::string> environmentValue(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

} // namespace

bool createFilesWithTheUsersGroup()
{
    const gid_t real = ::getgid();
    // setfsgid() answers with the group before the call; an invalid one changes nothing.
    if (static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == real)
        return true;
    // Credentials are per thread: one that exists already would go on creating with the product group.
    if (threadsOfThisProcess() != 1)
        return false;
    ::setfsgid(real);
    return static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == real;
}

UserFilePlaces userFilePlaces(const std::string& home,
                              const std::optional<std::string>& configHome,
                              const std::optional<std::string>& dataHome,
                              const std::optional<std::string>& stateHome,
                              const std::optional<std::string>& cacheHome)
{
    const auto base = [&](const std::optional<std::string>& variable,
                          std::vector<std::string> belowHome) -> std::optional<UserFilePlaces::Base> {
        if (const auto given = absoluteOrNone(variable))
            return UserFilePlaces::Base{*given, {}, true};
        if (home.empty() || home.front() != '/')
            return std::nullopt;
        return UserFilePlaces::Base{home, std::move(belowHome), false};
    };
    const std::string own(TavelinIdentity::bundleID);
    UserFilePlaces places;
    const auto config = base(configHome, {".config"});
    if (config) {
        places.places.push_back({*config, {}, own});
        places.places.push_back({*config, {"autostart"}, own + ".desktop"});
    }
    if (const auto data = base(dataHome, {".local", "share"}))
        places.places.push_back({*data, {}, own});
    if (const auto state = base(stateHome, {".local", "state"}))
        places.places.push_back({*state, {}, own});
    if (const auto cache = base(cacheHome, {".cache"}))
        places.places.push_back({*cache, {}, own});
    return places;
}

UserFilePlaces userFilePlacesFromEnvironment()
{
    return userFilePlaces(environmentValue("HOME").value_or(""), environmentValue("XDG_CONFIG_HOME"),
                          environmentValue("XDG_DATA_HOME"), environmentValue("XDG_STATE_HOME"),
                          environmentValue("XDG_CACHE_HOME"));
}

ProductGroupMend mendProductGroupLeftovers(const UserFilePlaces& places,
                                           uid_t user,
                                           gid_t userGroup,
                                           gid_t productGroup,
                                           std::size_t maximumEntries,
                                           int maximumDepth)
{
    ProductGroupMend result;
    if (userGroup == productGroup)
        return result;
    Walk walk(user, userGroup, productGroup, maximumEntries, maximumDepth, result);
    for (const auto& place : places.places) {
        // The base is the user's own choice (HOME, XDG_*_HOME): it is opened as named. Everything
        // below it was made by the application or its libraries, and is never followed.
        UniqueFd folder(::open(place.base.start.c_str(), folderFlags & ~O_NOFOLLOW));
        if (folder.get() < 0)
            continue;
        std::filesystem::path path = place.base.start;
        if (place.base.startMayBeMended)
            walk.mendShared(folder.get(), path);
        bool reached = true;
        std::vector<std::string> steps = place.base.below;
        steps.insert(steps.end(), place.between.begin(), place.between.end());
        for (const auto& step : steps) {
            UniqueFd next(::openat(folder.get(), step.c_str(), folderFlags));
            if (next.get() < 0) {
                reached = false;
                break;
            }
            path /= step;
            walk.mendShared(next.get(), path);
            folder = std::move(next);
        }
        if (!reached)
            continue;
        struct stat info
        {
        };
        if (::fstatat(folder.get(), place.own.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (info.st_uid != user) {
            walk.setAside(folder.get(), place.own, path / place.own, info.st_uid);
            continue;
        }
        // The folder holding the entry may still be writable by the group (it is not the
        // application's to lock): the entry is changed through a descriptor of its own then,
        // checked to be what was looked at.
        if (S_ISDIR(info.st_mode)) {
            UniqueFd own(::openat(folder.get(), place.own.c_str(), folderFlags));
            if (own.get() >= 0)
                walk.mendOwnFolder(own.get(), path / place.own, 0);
        } else if (S_ISREG(info.st_mode)) {
            UniqueFd own(::openat(folder.get(), place.own.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened
            {
            };
            if (own.get() < 0 || ::fstat(own.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
                continue;
            if (opened.st_uid != user)
                continue;
            bool changed = false;
            if (opened.st_gid == productGroup)
                changed = ::fchownat(own.get(), "", static_cast<uid_t>(-1), userGroup, AT_EMPTY_PATH) == 0;
            const mode_t mode = opened.st_mode & 07777;
            const mode_t safe = mode & ~static_cast<mode_t>(S_IWGRP | S_IWOTH | S_ISUID | S_ISGID);
            // A descriptor opened with O_PATH takes no fchmod(); its /proc name reaches the same file.
            const std::string byDescriptor = "/proc/self/fd/" + std::to_string(own.get());
            if (safe != mode && ::chmod(byDescriptor.c_str(), safe) == 0)
                changed = true;
            if (changed)
                result.mended.push_back(path / place.own);
        }
    }
    return result;
}

} // namespace tavelin
