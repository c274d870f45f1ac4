/*
 * Finds the single recognised key of a JSON object by counting matches over all its keys, so two
 * known cases together fail just as none does. The returned pointer refers into `value`, which
 * must therefore outlive the result.
 */
#include "app/automation/EnumCaseJson.h"

#include <algorithm>

#include "platform/json/JsonCodec.h"

namespace tavelin {

std::pair<std::string, const json::Json*> knownCase(const json::Json& value,
                                                     std::initializer_list<std::string_view> caseNames)
{
    if (!value.is_object())
        json::fail(std::string(json::invalidKeyCountMessage));
    std::pair<std::string, const json::Json*> found {{}, nullptr};
    int count = 0;
    for (const auto& [key, payload] : value.items()) {
        if (std::find(caseNames.begin(), caseNames.end(), key) == caseNames.end())
            continue;
        ++count;
        found = {key, &payload};
    }
    if (count != 1)
        json::fail(std::string(json::invalidKeyCountMessage));
    if (!found.second->is_object())
        json::fail(found.first + ": Expected an object.");
    return found;
}

} // namespace tavelin
