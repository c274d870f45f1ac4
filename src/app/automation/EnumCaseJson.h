#pragma once

#include "platform/json/JsonFwd.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tavelin {

// Reads the case key of an enum-with-payload object. Keys that name no case are ignored, so a
// later version may add keys beside the case; what remains must be exactly one case, or the read
// fails with "Invalid number of keys found, expected one.". The payload must be an object.
std::pair<std::string, const json::Json*> knownCase(const json::Json& value,
                                                     std::initializer_list<std::string_view> caseNames);

} // namespace tavelin
