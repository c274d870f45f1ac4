#pragma once

#include <filesystem>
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
// text "nan", "inf" or "-inf"), {"string": "…"}, {"data": "<Base64>"}, {"date": nanoseconds
// since 1970-01-01 UTC as an integer}. Every value comes back as the kind and value it was set
// with.
//
// Every set writes the whole file at once (atomically, before set returns); a failed write is
// logged and the value is kept in memory for the run. Registered defaults stay in memory. A file
// that cannot be read as settings (damaged or over maxFileBytes) is renamed aside with the
// suffix ".damaged" (or ".damaged-2", …, never replacing an earlier one) and the store starts
// empty, with an error in the lifecycle log. Only this process writes the file while it runs;
// changes other processes make to it are not picked up.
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

    const std::filesystem::path& path() const { return m_path; }

private:
    FilePreferencesStore(std::filesystem::path path, const PreferenceMap& stored);
    void writeLocked();

    const std::filesystem::path m_path;
    mutable std::mutex m_mutex;
    MemoryPreferencesStore m_memory;
    bool m_writeFailing = false;
};

} // namespace tavelin
