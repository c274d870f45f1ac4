/*
 * Computes the size cap and default folder of the CSV log settings and converts the settings to
 * and from JSON.
 */
#include "app/shell/CSVLoggingConfig.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/json/JsonCodec.h"

namespace tavelin {

std::int64_t CSVLoggingConfig::clampedFileSizeMB() const
{
    return std::clamp(maxFileSizeMB, minFileSizeMB, maxAllowedFileSizeMB);
}

// Clamping comes before the cast, so a negative stored number counts as 1 MB instead of wrapping
// to a huge cap; 50 gives 52,428,800 bytes.
std::uint64_t CSVLoggingConfig::capBytes() const
{
    return static_cast<std::uint64_t>(clampedFileSizeMB()) * bytesPerMB;
}

std::string CSVLoggingConfig::defaultDirectoryPath()
{
    return defaultDirectoryPathFrom(std::getenv("XDG_DOCUMENTS_DIR"), std::getenv("HOME"));
}

std::string CSVLoggingConfig::defaultDirectoryPathFrom(const char* xdgDocumentsDir, const char* home)
{
    namespace fs = std::filesystem;
    // An empty or relative value is not absolute, so it falls through to the home folder just as
    // an unset one does.
    if (xdgDocumentsDir && fs::path(xdgDocumentsDir).is_absolute())
        return (fs::path(xdgDocumentsDir) / "Tavelin Logs").string();
    if (home && fs::path(home).is_absolute())
        return (fs::path(home) / "Documents" / "Tavelin Logs").string();
    return {};
}

void to_json(json::Json& out, const CSVLoggingConfig& config)
{
    out = json::Json::object();
    json::put(out, "enabled", config.enabled);
    json::put(out, "directoryPath", config.directoryPath);
    out["rotation"] = std::string(rawValue(config.rotation));
    json::put(out, "maxFileSizeMB", config.maxFileSizeMB);
}

// Fields are assigned one at a time, so a failure partway leaves the earlier ones already
// overwritten.
void from_json(const json::Json& in, CSVLoggingConfig& config)
{
    config.enabled = json::required<bool>(in, "enabled");
    config.directoryPath = json::required<std::string>(in, "directoryPath");
    config.rotation = json::required<CSVLoggingConfig::Rotation>(in, "rotation");
    config.maxFileSizeMB = json::required<std::int64_t>(in, "maxFileSizeMB");
}

} // namespace tavelin
