#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// Readers of the system-wide files under /proc, rooted at a folder so tests run on fixture trees
// (the live root is "/"). Every reader is total: a missing or garbled file gives absent (or an
// empty list), never zero and never an exception. Stateless and safe from any thread.
class ProcFs
{
public:
    // Clock ticks (USER_HZ) of one /proc/stat "cpu" line.
    struct CpuTicks
    {
        std::uint64_t user = 0;
        std::uint64_t nice = 0;
        std::uint64_t system = 0;
        std::uint64_t idle = 0;
        std::uint64_t iowait = 0;
        std::uint64_t irq = 0;
        std::uint64_t softirq = 0;
        std::uint64_t steal = 0;
        bool operator==(const CpuTicks&) const = default;
    };

    struct Stat
    {
        std::optional<CpuTicks> total;
        std::vector<CpuTicks> cores;                 // "cpuN" lines in file order
        std::optional<std::int64_t> bootTimeSeconds; // "btime", seconds since 1970
    };

    // /proc/pressure/memory: the share of the last 10 s, in percent, in which at least one task
    // ("some") or every non-idle task ("full") waited for memory.
    struct MemoryStall
    {
        double someAvg10 = 0;
        double fullAvg10 = 0;
        bool operator==(const MemoryStall&) const = default;
    };

    // The /proc/meminfo fields the system uses, in bytes; a field the file lacks is absent.
    struct MemInfo
    {
        std::optional<std::uint64_t> memTotal;
        std::optional<std::uint64_t> anonPages;
        std::optional<std::uint64_t> unevictable;
        std::optional<std::uint64_t> sUnreclaim;
        std::optional<std::uint64_t> kernelStack;
        std::optional<std::uint64_t> pageTables;
        std::optional<std::uint64_t> zswap;
        std::optional<std::uint64_t> cached;
        std::optional<std::uint64_t> buffers;
        std::optional<std::uint64_t> sReclaimable;
        std::optional<std::uint64_t> swapTotal;
        std::optional<std::uint64_t> swapFree;
        bool operator==(const MemInfo&) const = default;
    };

    explicit ProcFs(std::filesystem::path root);

    // These are read on every poll: they parse in place, without building maps or field lists.
    std::optional<Stat> stat() const;
    // The same from the text of a /proc/stat file (smcsim reads its host's load through this).
    static Stat parseStat(std::string_view text);
    // Lines that do not parse are skipped. Absent when the file cannot be read.
    std::optional<MemInfo> memory() const;
    // Absent when the kernel keeps no pressure information (built without it, or "psi=0").
    std::optional<MemoryStall> memoryStall() const;
    std::optional<std::array<double, 3>> loadAverages() const;
    // The first "model name" of /proc/cpuinfo; empty when there is none.
    std::string cpuModelName() const;

    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::string m_statPath;
    std::string m_meminfoPath;
    std::string m_pressurePath;
    std::string m_loadavgPath;
};

} // namespace tavelin
