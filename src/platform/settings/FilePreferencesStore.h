#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/Expected.h"
#include "platform/files/FileError.h"
#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin {

// Settings kept in one JSON file per domain (the standard settings are the domain named by the
// bundle identifier; a suite is a domain of its own), in the user's configuration folder:
// "$XDG_CONFIG_HOME/com.pellam.corvane/<domain>.json", or "~/.config/..." without that variable.
//
// File form: one object whose keys are the settings keys, each holding an object with one key
// naming the kind: {"bool": true}, {"integer": 5}, {"double": 2.5} (non-finite doubles as the
// text "nan", "inf" or "-inf"), {"string": "…"} (text that is not UTF-8: {"stringBytes":
// "<Base64>"}), {"data": "<Base64>"}, {"date": nanoseconds
// since 1970-01-01 UTC as an integer}. Every value comes back as the kind and value it was set
// with.
//
// Several processes may share one file (two copies of the application, the application and a
// tool). Every set takes an exclusive lock on the folder, reads the file again, lays this
// process's changed keys over what it finds and writes the result atomically before set returns,
// so one process never drops another's keys. Reads pick up other processes' changes whenever the
// file has changed since this store last read or wrote it. A failed write is logged and the change
// is kept in memory and written with the next successful one; isFailingToSave() tells callers.
// Registered defaults stay in memory.
//
// Damage: a file that cannot be read as settings at all (not a JSON object, or over maxFileBytes)
// is renamed aside with the suffix ".damaged" (or ".damaged-2", …, never replacing an earlier
// one) and the store starts empty. A file with some unreadable entries (an unknown kind a later
// version wrote) is copied aside the same way, and every entry that can be read is kept. Both
// leave an error in the lifecycle log. Temporary files that an interrupted write left behind are
// removed when the store opens.
//
// One store object per file in the process: open() hands every caller the same object while any
// holder keeps it. Thread-safe: every operation takes the store's lock.
class FilePreferencesStore final : public PreferencesStore
{
public:
    static constexpr std::size_t maxFileBytes = 8 * 1024 * 1024;

    // The shared store of `file`, creating the folder (private to the user) when needed. Fails,
    // and the caller should fall back to a memory store, when the folder cannot be created, the
    // file cannot be read (not a regular file, no permission), or a damaged file cannot be set
    // aside.
    [[nodiscard]] static Expected<std::shared_ptr<FilePreferencesStore>, FileError>
    open(const std::filesystem::path& file);

    // "<folder>/<domain>.json"; none when the domain is not a plain file name (empty, ".", "..",
    // or holding "/" or a NUL), so a name can never reach outside the folder.
    static std::optional<std::filesystem::path> fileForDomain(const std::filesystem::path& folder,
                                                              std::string_view domain);
    // The settings folder of this user, from the environment; none without a usable home.
    static std::optional<std::filesystem::path> defaultFolder();
    // The same rule on given values: an absolute XDG_CONFIG_HOME wins (a relative one is ignored,
    // as the XDG rules say), else "<home>/.config"; then the bundle identifier's folder.
    static std::optional<std::filesystem::path> folderFromEnvironment(const char* xdgConfigHome, const char* home);

    FilePreferencesStore(const FilePreferencesStore&) = delete;
    FilePreferencesStore& operator=(const FilePreferencesStore&) = delete;

    void registerDefaults(const PreferenceMap& defaults) override;
    std::optional<PreferenceValue> objectForKey(std::string_view key) const override;
    void set(std::optional<PreferenceValue> value, std::string_view key) override;
    bool isFailingToSave() const override;

    const std::filesystem::path& path() const { return m_path; }

private:
    // Enough of a file's identity to see that another process replaced or changed it.
    struct FileSignature
    {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileSignature&) const = default;
    };

    using Changes = std::map<std::string, std::optional<PreferenceValue>, std::less<>>;

    explicit FilePreferencesStore(std::filesystem::path path);
    static FileSignature signatureOf(const std::filesystem::path& file);
    // Lays the unsaved changes over `onDisk` (what the file holds, read under the folder lock),
    // takes the result as the store's values and writes it when anything is unsaved or
    // `rewrite`. m_mutex and the folder lock must be held.
    Expected<void, FileError> saveOverLocked(PreferenceMap onDisk, bool rewrite);
    // Takes in what another process wrote since this store last looked. m_mutex must be held.
    void refreshLocked() const;
    void noteSaveResult(const Expected<void, FileError>& result);

    const std::filesystem::path m_path;
    mutable std::mutex m_mutex;
    mutable MemoryPreferencesStore m_memory;
    // This process's changes not yet saved: a value, or none for a removal.
    Changes m_unsaved;
    mutable FileSignature m_seen;
    bool m_writeFailing = false;
};

} // namespace tavelin
