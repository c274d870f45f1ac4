#include "platform/bundle/BundleInfo.h"

#include "platform/Log.h"
#include "platform/files/FileIO.h"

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

} // namespace tavelin::BundleInfo
