#include "platform/settings/FilePreferencesStore.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/TavelinIdentity.h"
#include "platform/Log.h"
#include "platform/encoding/Base64.h"
#include "platform/files/FileIO.h"
#include "platform/files/UniqueFd.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

namespace fs = std::filesystem;
using json::Json;

// ---- File form ----

Json encodeDouble(double value)
{
    // JSON has no literal for these, and dropping them would change what the setting reads as.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    return value;
}

std::optional<double> decodeDouble(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (text == "inf")
            return std::numeric_limits<double>::infinity();
        if (text == "-inf")
            return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

std::optional<std::int64_t> decodeInteger(const Json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto wide = value.get<std::uint64_t>();
        if (wide <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(wide);
    }
    return std::nullopt;
}

Json encodeEntry(const PreferenceValue& value)
{
    Json entry = Json::object();
    std::visit(
        [&entry](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, bool>)
                entry["bool"] = held;
            else if constexpr (std::is_same_v<Held, std::int64_t>)
                entry["integer"] = held;
            else if constexpr (std::is_same_v<Held, double>)
                entry["double"] = encodeDouble(held);
            else if constexpr (std::is_same_v<Held, std::string>) {
                // JSON text would carry bytes that are not UTF-8 (a Linux folder name may hold
                // some) only as U+FFFD: such text keeps its bytes in a kind of its own.
                if (json::isValidUTF8(held))
                    entry["string"] = held;
                else
                    entry["stringBytes"] = Base64::encode(held);
            }
            else if constexpr (std::is_same_v<Held, PreferenceData>)
                entry["data"] = Base64::encode(held.bytes);
            else
                entry["date"] = std::chrono::duration_cast<std::chrono::nanoseconds>(held.time_since_epoch()).count();
        },
        value);
    return entry;
}

std::optional<PreferenceValue> decodeEntry(const Json& entry)
{
    if (!entry.is_object() || entry.size() != 1)
        return std::nullopt;
    const auto only = entry.begin();
    const std::string& kind = only.key();
    const Json& payload = only.value();
    if (kind == "bool" && payload.is_boolean())
        return PreferenceValue{payload.get<bool>()};
    if (kind == "integer") {
        if (const auto integer = decodeInteger(payload))
            return PreferenceValue{*integer};
    } else if (kind == "double") {
        if (const auto number = decodeDouble(payload))
            return PreferenceValue{*number};
    } else if (kind == "string" && payload.is_string()) {
        return PreferenceValue{payload.get<std::string>()};
    } else if (kind == "stringBytes" && payload.is_string()) {
        if (auto bytes = Base64::decode(payload.get_ref<const std::string&>()))
            return PreferenceValue{std::move(*bytes)};
    } else if (kind == "data" && payload.is_string()) {
        if (auto bytes = Base64::decode(payload.get_ref<const std::string&>()))
            return PreferenceValue{PreferenceData{std::move(*bytes)}};
    } else if (kind == "date") {
        if (const auto nanoseconds = decodeInteger(payload))
            return PreferenceValue{
                WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds(*nanoseconds)))};
    }
    return std::nullopt;
}

struct DecodedFile
{
    PreferenceMap values;
    std::vector<std::string> unreadableKeys;
};

// Fails only when the text is not settings at all; an entry that cannot be read (a kind a later
// version added, a damaged value) is left out and named, so one entry never costs the others.
Expected<DecodedFile, std::string> decodeFile(std::string_view text)
{
    const auto parsed = json::parse(text);
    if (!parsed)
        return makeUnexpected(std::string("not JSON"));
    if (!parsed->is_object())
        return makeUnexpected(std::string("not a JSON object"));
    DecodedFile decoded;
    for (const auto& [key, entry] : parsed->items()) {
        if (auto value = decodeEntry(entry))
            decoded.values.emplace(key, std::move(*value));
        else
            decoded.unreadableKeys.push_back(key);
    }
    return decoded;
}

Expected<std::string, std::string> encodeFile(const PreferenceMap& values)
{
    Json document = Json::object();
    for (const auto& [key, value] : values)
        document[key] = encodeEntry(value);
    auto text = json::dump(document, 2);
    if (!text)
        return makeUnexpected(text.error().message);
    return *text + "\n";
}

// ---- Opening ----

FileError folderError(const fs::path& folder, const std::error_code& code)
{
    return FileError{FileStatus::writeFailed,
                     "Could not create the settings folder \"" + folder.string() + "\": " + code.message()};
}

fs::path asideName(const fs::path& file, int attempt)
{
    fs::path candidate = file;
    candidate += attempt == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(attempt);
    return candidate;
}

// Moves a damaged file out of the way without ever replacing an earlier damaged copy.
Expected<fs::path, FileError> setAside(const fs::path& file)
{
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const fs::path candidate = asideName(file, attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        int code = errno;
        if (code == EINVAL || code == ENOSYS) {
            // File systems without no-replace renames: check first; every writer holds the folder lock.
            std::error_code ignored;
            if (fs::exists(candidate, ignored))
                continue;
            if (::rename(file.c_str(), candidate.c_str()) == 0)
                return candidate;
            code = errno;
        }
        if (code == EEXIST)
            continue;
        return makeUnexpected(
            FileError{FileStatus::writeFailed, "Could not set aside the damaged settings file \"" + file.string() +
                                                   "\": " + std::error_code(code, std::generic_category()).message()});
    }
    return makeUnexpected(
        FileError{FileStatus::writeFailed, "Too many damaged copies beside \"" + file.string() + "\""});
}

// Keeps a copy of a file whose entries are only partly readable; the file itself stays usable.
Expected<fs::path, FileError> copyAside(const fs::path& file, std::string_view bytes)
{
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const fs::path candidate = asideName(file, attempt);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        const bool complete = writeAll(fd, bytes) && ::fsync(fd) == 0;
        if (::close(fd) == 0 && complete)
            return candidate;
        ::unlink(candidate.c_str());
        break;
    }
    return makeUnexpected(FileError{FileStatus::writeFailed,
                                    "Could not keep a copy of the damaged settings file \"" + file.string() + "\""});
}

// What the file holds now. Damage is set aside first: a file that is not settings at all is
// renamed away (and reads as empty); one with unreadable entries is copied away, and `rewrite`
// says the file should be written again without them. Errors: the file could not be read, or a
// damaged file could not be moved.
Expected<PreferenceMap, FileError> readAndRepair(const fs::path& file, bool& rewrite)
{
    rewrite = false;
    auto contents = readFileBounded(file, FilePreferencesStore::maxFileBytes);
    std::string problem;
    if (contents) {
        auto decoded = decodeFile(*contents);
        if (decoded && decoded->unreadableKeys.empty())
            return std::move(decoded->values);
        if (decoded) {
            std::string keys;
            for (const auto& key : decoded->unreadableKeys)
                keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
            const auto copied = copyAside(file, *contents);
            Log::error(LogCategory::lifecycle,
                       "Settings file \"" + file.string() + "\" has unreadable values for " + keys + "; " +
                           (copied ? "kept a copy as \"" + copied->string() + "\"" : copied.error().message) +
                           " and kept every other value.");
            rewrite = true;
            return std::move(decoded->values);
        }
        problem = decoded.error();
    } else if (contents.error().status == FileStatus::notFound) {
        return PreferenceMap{};
    } else if (contents.error().status == FileStatus::tooLarge) {
        problem = contents.error().message;
    } else {
        return makeUnexpected(contents.error());
    }

    const auto moved = setAside(file);
    if (!moved)
        return makeUnexpected(moved.error());
    Log::error(LogCategory::lifecycle, "Settings file \"" + file.string() + "\" is damaged (" + problem +
                                           "); moved it to \"" + moved->string() +
                                           "\" and started with empty settings.");
    return PreferenceMap{};
}

// An exclusive lock on the settings folder, held by every writer of every process: a lock on the
// file itself would be lost to the rename that replaces it. Without a lock (a folder that cannot
// be opened) writing goes on unlocked, as it would fail or race the same way either way.
class FolderLock
{
public:
    explicit FolderLock(const fs::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd.valid())
            while (::flock(m_fd.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    UniqueFd m_fd; // closing it releases the lock
};

template <class Changes> void overlay(PreferenceMap& values, const Changes& changes)
{
    for (const auto& [key, change] : changes) {
        if (change)
            values.insert_or_assign(key, *change);
        else if (const auto found = values.find(key); found != values.end())
            values.erase(found);
    }
}

struct Registry
{
    std::mutex mutex;
    std::map<fs::path, std::weak_ptr<FilePreferencesStore>> stores;
};

Registry& registry()
{
    static Registry shared;
    return shared;
}

std::optional<fs::path> homeFromPasswordDatabase()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return fs::path(found->pw_dir);
}

} // namespace

Expected<std::shared_ptr<FilePreferencesStore>, FileError> FilePreferencesStore::open(const fs::path& file)
{
    std::error_code code;
    fs::path normalized = fs::absolute(file, code).lexically_normal();
    if (code)
        return makeUnexpected(
            FileError{FileStatus::readFailed, "Could not resolve \"" + file.string() + "\": " + code.message()});

    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    std::erase_if(shared.stores, [](const auto& entry) { return entry.second.expired(); });
    if (const auto found = shared.stores.find(normalized); found != shared.stores.end())
        if (auto store = found->second.lock())
            return store;

    const fs::path folder = normalized.parent_path();
    // Settings are the user's own business.
    if (!fs::is_directory(folder, code) && !createPrivateFolders(folder, code))
        return makeUnexpected(folderError(folder, code));

    std::shared_ptr<FilePreferencesStore> store(new FilePreferencesStore(normalized));
    {
        std::lock_guard storeLock(store->m_mutex);
        FolderLock folderLock(folder);
        bool rewrite = false;
        auto stored = readAndRepair(normalized, rewrite);
        if (!stored)
            return makeUnexpected(stored.error());
        // Leftovers of writes killed midway; every writer holds the folder lock, so none is live.
        removeStaleTemporaryFiles(normalized, std::chrono::seconds(0));
        store->noteSaveResult(store->saveOverLocked(std::move(*stored), rewrite));
    }
    shared.stores[normalized] = store;
    return store;
}

std::optional<fs::path> FilePreferencesStore::fileForDomain(const fs::path& folder, std::string_view domain)
{
    if (domain.empty() || domain == "." || domain == ".." || domain.find('/') != std::string_view::npos ||
        domain.find('\0') != std::string_view::npos)
        return std::nullopt;
    return folder / (std::string(domain) + ".json");
}

std::optional<fs::path> FilePreferencesStore::defaultFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return folderFromEnvironment(std::getenv("XDG_CONFIG_HOME"), home);
    const auto fromDatabase = homeFromPasswordDatabase();
    return folderFromEnvironment(std::getenv("XDG_CONFIG_HOME"), fromDatabase ? fromDatabase->c_str() : nullptr);
}

std::optional<fs::path> FilePreferencesStore::folderFromEnvironment(const char* xdgConfigHome, const char* home)
{
    fs::path base;
    if (xdgConfigHome && fs::path(xdgConfigHome).is_absolute())
        base = xdgConfigHome;
    else if (home && fs::path(home).is_absolute())
        base = fs::path(home) / ".config";
    else
        return std::nullopt;
    return base / std::string(TavelinIdentity::bundleID);
}

FilePreferencesStore::FilePreferencesStore(fs::path path)
    : m_path(std::move(path))
{
}

void FilePreferencesStore::registerDefaults(const PreferenceMap& defaults)
{
    std::lock_guard lock(m_mutex);
    m_memory.registerDefaults(defaults);
}

std::optional<PreferenceValue> FilePreferencesStore::objectForKey(std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    refreshLocked();
    return m_memory.objectForKey(key);
}

void FilePreferencesStore::set(std::optional<PreferenceValue> value, std::string_view key)
{
    std::lock_guard lock(m_mutex);
    m_unsaved.insert_or_assign(std::string(key), value);
    m_memory.set(std::move(value), key);

    FolderLock folderLock(m_path.parent_path());
    bool rewrite = false;
    auto stored = readAndRepair(m_path, rewrite);
    // A file that cannot be read now is overlaid on what this store last knew of it.
    noteSaveResult(saveOverLocked(stored ? std::move(*stored) : m_memory.values(), rewrite));
}

bool FilePreferencesStore::isFailingToSave() const
{
    std::lock_guard lock(m_mutex);
    return m_writeFailing;
}

FilePreferencesStore::FileSignature FilePreferencesStore::signatureOf(const fs::path& file)
{
    struct stat info
    {
    };
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

Expected<void, FileError> FilePreferencesStore::saveOverLocked(PreferenceMap onDisk, bool rewrite)
{
    overlay(onDisk, m_unsaved);
    m_memory.replaceValues(onDisk);
    if (m_unsaved.empty() && !rewrite) {
        m_seen = signatureOf(m_path);
        return {};
    }
    auto text = encodeFile(onDisk);
    if (!text)
        return makeUnexpected(FileError{FileStatus::writeFailed, text.error()});
    auto written = writeFileAtomically(m_path, *text);
    if (!written)
        return written;
    m_unsaved.clear();
    m_seen = signatureOf(m_path);
    return {};
}

void FilePreferencesStore::noteSaveResult(const Expected<void, FileError>& result)
{
    // One line when saving starts failing and one when it recovers, not one per setting.
    if (!result && !m_writeFailing)
        Log::error(LogCategory::lifecycle, "Settings not saved: " + result.error().message);
    else if (result && m_writeFailing)
        Log::notice(LogCategory::lifecycle, "Settings saved again to \"" + m_path.string() + "\".");
    m_writeFailing = !result;
}

void FilePreferencesStore::refreshLocked() const
{
    const FileSignature now = signatureOf(m_path);
    if (now == m_seen)
        return;
    m_seen = now;
    PreferenceMap onDisk;
    if (now.exists) {
        // Writers replace the file whole, so it reads consistently without their lock. Damage is
        // left for the next write to set aside.
        const auto contents = readFileBounded(m_path, maxFileBytes);
        if (!contents)
            return;
        auto decoded = decodeFile(*contents);
        if (!decoded)
            return;
        onDisk = std::move(decoded->values);
    }
    overlay(onDisk, m_unsaved);
    m_memory.replaceValues(std::move(onDisk));
}

} // namespace tavelin
