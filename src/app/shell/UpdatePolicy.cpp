/*
 * Lets a download address through only when it parses as an https URL that carries no login
 * details.
 */
#include "app/shell/UpdatePolicy.h"

#include "platform/url/Url.h"

namespace tavelin {

bool UpdatePolicy::permits(std::string_view, const std::optional<std::string>& downloadURL)
{
    if (!downloadURL)
        return false;
    const auto url = Url::parse(*downloadURL);
    return url && url->scheme == "https" && !url->user && !url->password;
}

} // namespace tavelin
