#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// The install rule for offered updates: only a download address that is plain https.
namespace UpdatePolicy {

// True only when the address is present, parses, has the scheme exactly "https" (lower case)
// and carries neither a user name nor a password. The display version is not judged.
bool permits(std::string_view displayVersion, const std::optional<std::string>& downloadURL);

} // namespace UpdatePolicy

} // namespace tavelin
