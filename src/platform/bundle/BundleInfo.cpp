/*
 * Finds the running program's folder, reads the information file beside it, and checks whether a
 * folder holds a bundle and nothing else. Readers get an empty object on failure, so callers can
 * look up keys without a separate error path.
 */
#include "platform/bundle/BundleInfo.h"

#include "platform/Log.h"
#include "platform/files/FileIO.h"

#include <algorithm>

namespace tavelin::BundleInfo {

std::optional<std::filesystem::path> executableFolder()
{
    std::error_code code;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code || !executable.has_parent_path())
        return std::nullopt;
    return executable.parent_path();
}

json::Json readInfoDictionary(const std::filesystem::path& file)
{
    const auto contents = readFileBounded(file, maxFileBytes);
    if (!contents) {
        if (contents.error().status != FileStatus::notFound)
            Log::error(LogCategory::lifecycle, "Bundle information not read: " + contents.error().message);
        return json::Json::object();
    }
    auto parsed = json::parse(*contents);
    if (!parsed || !parsed->is_object()) {
        Log::error(LogCategory::lifecycle, "Bundle information \"" + file.string() + "\" is not a JSON object.");
        return json::Json::object();
    }
    return std::move(*parsed);
}

json::Json mainInfoDictionary()
{
    const auto folder = executableFolder();
    if (!folder)
        return json::Json::object();
    return readInfoDictionary(*folder / fileName);
}

std::optional<std::string> whyNotOwnFolder(const std::filesystem::path& folder)
{
    for (const std::string_view required : {fileName, programName}) {
        std::error_code error;
        // symlink_status does not follow links, so a link named like a required file counts as
        // missing, as does an absent file.
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / required, error)))
            return "has no " + std::string(required);
    }
    std::optional<std::string> foreign;
    std::error_code error;
    // The error_code overloads report failure instead of throwing; the loop stops at the first
    // error.
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const bool ours = std::find(bundleEntries.begin(), bundleEntries.end(), name) != bundleEntries.end();
        // Directory order is unspecified, so the smallest name is kept: "zeta" then "alpha"
        // reports "alpha".
        if (!ours && (!foreign || name < *foreign))
            foreign = name;
    }
    // Checked before foreign, because a listing cut short proves nothing about the folder.
    if (error)
        return std::string("could not be read");
    if (foreign)
        return "also holds \"" + *foreign + "\"";
    return std::nullopt;
}

} // namespace tavelin::BundleInfo
