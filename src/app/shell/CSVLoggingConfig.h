#pragma once

#include "platform/json/JsonFwd.h"

#include <array>
#include <cstdint>
#include <string>

namespace tavelin {

// The user's CSV telemetry settings. A default-constructed value is the logger's starting point
// (off, no folder, daily, 50 MB); the controller's own default puts defaultDirectoryPath() in the
// folder. Equality takes all four fields. Pure value, any thread.
// JSON: "enabled", "directoryPath", "rotation" (raw value), "maxFileSizeMB" (integer), all
// required; a missing key, a wrong type or an unknown rotation text fails the whole record.
struct CSVLoggingConfig
{
    // Raw value = identity = the text the settings window shows.
    enum class Rotation
    {
        single,    // one file shared by every run
        perLaunch, // one file per run
        daily,     // one file per local calendar day of the row
    };
    static constexpr std::array<Rotation, 3> allRotations {Rotation::single, Rotation::perLaunch, Rotation::daily};

    static constexpr std::int64_t minFileSizeMB = 1;
    static constexpr std::int64_t maxAllowedFileSizeMB = 500;
    static constexpr std::uint64_t bytesPerMB = 1024 * 1024;

    bool enabled = false;
    // Surrounding white space and line breaks are ignored; empty means nothing is logged.
    std::string directoryPath;
    Rotation rotation = Rotation::daily;
    // Only 1 ... 500 takes effect; the stored number is kept as typed (messages quote it).
    std::int64_t maxFileSizeMB = 50;

    bool operator==(const CSVLoggingConfig&) const = default;

    // maxFileSizeMB clamped into 1 ... 500.
    std::int64_t clampedFileSizeMB() const;
    // The size cap of one file in bytes.
    std::uint64_t capBytes() const;

    // "Tavelin Logs" in the user's Documents folder; empty when there is none.
    static std::string defaultDirectoryPath();
    // The same rule on given values: an absolute XDG_DOCUMENTS_DIR, else "<home>/Documents" for an
    // absolute home; anything else has no Documents folder.
    static std::string defaultDirectoryPathFrom(const char* xdgDocumentsDir, const char* home);
};

TAVELIN_JSON_RAW_ENUM_AS(CSVRotation,
                         CSVLoggingConfig::Rotation,
                         {CSVLoggingConfig::Rotation::single, "Single file"},
                         {CSVLoggingConfig::Rotation::perLaunch, "New file per launch"},
                         {CSVLoggingConfig::Rotation::daily, "New file each day"})

void to_json(json::Json& out, const CSVLoggingConfig& config);
void from_json(const json::Json& in, CSVLoggingConfig& config);

} // namespace tavelin
