#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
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

    explicit ProcFs(std::filesystem::path root);

    std::optional<Stat> stat() const;
    // /proc/meminfo as bytes by field name ("MemTotal", "AnonPages", …); lines that do not parse
    // are skipped. Absent when the file cannot be read.
    std::optional<std::map<std::string, std::uint64_t, std::less<>>> meminfo() const;
    // Absent when the kernel keeps no pressure information (built without it, or "psi=0").
    std::optional<MemoryStall> memoryStall() const;
    std::optional<std::array<double, 3>> loadAverages() const;
    std::optional<double> uptimeSeconds() const;
    // The first "model name" of /proc/cpuinfo; empty when there is none.
    std::string cpuModelName() const;

    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

} // namespace tavelin
