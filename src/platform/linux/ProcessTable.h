#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// The process list under /proc, rooted at a folder so tests run on fixture trees. A process that
// vanishes or cannot be read between listing and reading is simply absent. Holds a descriptor of
// the proc folder; use from one thread at a time.
class ProcessTable
{
public:
    // What /proc/<pid>/stat says about one process, in the kernel's units.
    struct Entry
    {
        std::int32_t pid = 0;
        std::string name;            // the "comm" field: may hold blanks, parentheses and line breaks
        std::uint64_t userTicks = 0; // USER_HZ
        std::uint64_t systemTicks = 0;
        std::uint64_t startTicks = 0; // since boot
        std::uint64_t residentPages = 0;
        bool operator==(const Entry&) const = default;
    };

    explicit ProcessTable(const std::filesystem::path& root);
    ~ProcessTable();
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // Process ids of every numeric entry, ascending; empty when /proc cannot be listed.
    std::vector<std::int32_t> listPids() const;
    std::optional<Entry> read(std::int32_t pid) const;
    // The file name of argv[0] (after the last "/"), or empty.
    std::string commandName(std::int32_t pid) const;

    // Parses the text of one stat file; exposed for tests of hostile contents.
    static std::optional<Entry> parseStat(std::string_view text);

private:
    int m_procFd = -1;
};

} // namespace tavelin
