/*
 * Turns the bundle's information dictionary into typed settings and opens the preferences store
 * that goes with them. The constructor looks each key up with valueFor() and passes the result
 * through a text, group or address filter, so a bad value costs its own field and the others still
 * load. Both kinds of store lookup end in openDomain(), which logs a failure and falls back to
 * memory, so callers have no error to handle.
 */
#include "app/model/AppConfiguration.h"

#include <algorithm>

#include "core/TavelinIdentity.h"
#include "platform/Log.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/json/JsonCodec.h"
#include "platform/settings/FilePreferencesStore.h"
#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin {

namespace {

// A missing key and a dictionary that is not an object both give a shared null value, which the
// filters below turn into none, so callers need no presence check. The result may refer into the
// dictionary and must not outlive it.
const json::Json& valueFor(const json::Json& info, std::string_view key)
{
    static const json::Json none;
    if (!info.is_object())
        return none;
    const auto found = info.find(key);
    return found == info.end() ? none : *found;
}

std::optional<std::string> anyText(const json::Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

std::optional<std::string> nonEmptyText(const json::Json& value)
{
    auto text = anyText(value);
    if (text && text->empty())
        return std::nullopt;
    return text;
}

// The name lands inside the helper's requirement text, so only the shapes a group can have pass.
std::optional<std::string> groupName(const json::Json& value)
{
    auto text = nonEmptyText(value);
    if (!text || text->size() > 32)
        return std::nullopt;
    // Plain comparisons accept ASCII digits only, whatever the locale, and stay defined for
    // negative char values.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const bool number = std::all_of(text->begin(), text->end(), isDigit);
    // Reading the first character relies on nonEmptyText() having turned empty text away. "staff"
    // and "_www" pass as names and "501" as a number; "5staff" fails both tests, and so does
    // "Staff".
    const bool name = ((*text)[0] == '_' || ((*text)[0] >= 'a' && (*text)[0] <= 'z')) &&
                      std::all_of(text->begin(), text->end(), [&](char c) {
                          return (c >= 'a' && c <= 'z') || isDigit(c) || c == '_' || c == '-';
                      });
    if (!number && !name)
        return std::nullopt;
    return text;
}

} // namespace

AppConfiguration::AppConfiguration(const json::Json& info)
{
    // Two fallbacks meet here: a value that is not text leaves the member's default, and text that
    // matches no channel goes through value_or(). Both end at development.
    if (const auto text = anyText(valueFor(info, channelKey)))
        channel = AppConfigurationChannelFromRawValue(*text).value_or(Channel::development);
    supportURL = httpsURL(valueFor(info, supportURLKey));
    feedURL = httpsURL(valueFor(info, feedURLKey));
    crashReportServiceURL = httpsURL(valueFor(info, crashReportServiceURLKey));
    updatePublicKey = anyText(valueFor(info, updatePublicKeyKey));
    teamID = anyText(valueFor(info, teamIDKey));
    crashReportProductID = nonEmptyText(valueFor(info, crashReportProductIDKey));
    bundleIdentifier = nonEmptyText(valueFor(info, bundleIdentifierKey));
    productGroup = groupName(valueFor(info, productGroupKey));
}

const AppConfiguration& AppConfiguration::current()
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const AppConfiguration configuration(BundleInfo::mainInfoDictionary());
    return configuration;
}

std::optional<Url> AppConfiguration::httpsURL(const json::Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    // get_ref() reads the text without copying it and throws for any other JSON type, so the check
    // above has to come first.
    auto url = Url::parse(value.get_ref<const std::string&>());
    if (!url || url->scheme != "https" || !url->host || url->user || url->password || url->fragment)
        return std::nullopt;
    return url;
}

bool AppConfiguration::allowsHelperTransport() const
{
    return channel == Channel::local || channel == Channel::beta || channel == Channel::production;
}

bool AppConfiguration::allowsLoginRegistration() const
{
    // Tied to the helper rule on purpose of having one channel list: a change there changes login
    // registration too.
    return allowsHelperTransport();
}

std::shared_ptr<PreferencesStore> AppConfiguration::defaults() const
{
    return defaults(FilePreferencesStore::defaultFolder());
}

namespace {

// Each step runs only if the one before it succeeded, and the first failure supplies the reason
// for the log.
std::shared_ptr<PreferencesStore> openDomain(const std::optional<std::filesystem::path>& folder,
                                             const std::string& domain)
{
    std::string problem;
    if (!folder) {
        problem = "no home folder";
    } else if (const auto file = FilePreferencesStore::fileForDomain(*folder, domain); !file) {
        problem = "\"" + domain + "\" is not a usable settings name";
    } else if (auto store = FilePreferencesStore::open(*file)) {
        return *store;
    } else {
        // The store declared in the last condition is still in scope in this branch, which is how
        // its error can be read.
        problem = store.error().message;
    }
    Log::error(LogCategory::lifecycle,
               "Settings \"" + domain + "\" cannot be opened (" + problem + "); settings of this run are not kept.");
    // Each failing call gets its own memory store, so two callers that both end here do not see
    // each other's changes.
    return std::make_shared<MemoryPreferencesStore>();
}

} // namespace

std::shared_ptr<PreferencesStore> AppConfiguration::defaults(const std::optional<std::filesystem::path>& folder) const
{
    // The standard settings are the bundle's own domain; a suite equal to it is the same thing.
    std::string domain = bundleIdentifier.value_or(std::string(TavelinIdentity::bundleID));
    // Local and production keep the domain chosen above. The other channels replace it whole, so
    // the dictionary's bundle identifier plays no part in their name.
    if (channel != Channel::local && channel != Channel::production) {
        // Appended in place: GCC 12 reports a false out-of-bounds copy for the chained `+` here.
        domain = TavelinIdentity::bundleID;
        domain += '.';
        domain += rawValue(channel);
    }
    return openDomain(folder, domain);
}

std::shared_ptr<PreferencesStore> AppConfiguration::standardDefaults() const
{
    return standardDefaults(FilePreferencesStore::defaultFolder());
}

std::shared_ptr<PreferencesStore>
AppConfiguration::standardDefaults(const std::optional<std::filesystem::path>& folder) const
{
    // The channel is not consulted, so in beta this normally opens another domain than defaults()
    // does.
    return openDomain(folder, bundleIdentifier.value_or(std::string(TavelinIdentity::bundleID)));
}

} // namespace tavelin
