/*
 * Turns controller state and stored settings into the plain values the main window's shell shows.
 * For the banner, a visitor picks the text from the helper state's active alternative, and
 * helperBanner then applies the one thing the visitor does not know, whether the channel may reach
 * the helper. The preference move stands apart and works directly on the two stores it is given.
 */
#include "ui/shell/ShellModel.h"

#include "platform/settings/PreferencesStore.h"
#include "ui/dashboard/HistoryCardModel.h"
#include "ui/detail/TileDetailModel.h"

namespace tavelin {

namespace {

// One overload per helper state and no catch-all, so std::visit stops compiling if a state is
// added without deciding on its banner. An empty result means no banner.
struct BannerOf
{
    using Banner = std::optional<HelperBannerModel>;
    Banner operator()(const HelperStateChecking&) const { return std::nullopt; }
    Banner operator()(const HelperStateNotInstalled&) const
    {
        return HelperBannerModel {"Fan speeds can be monitored, but controlling them requires a privileged helper.",
                                  "Install Helper…"};
    }
    Banner operator()(const HelperStateOutdated&) const
    {
        return HelperBannerModel {"The installed helper is out of date.", "Update Helper…"};
    }
    Banner operator()(const HelperStateNotRunning&) const
    {
        return HelperBannerModel {"The helper is installed but not responding.", "Reinstall Helper…"};
    }
    Banner operator()(const HelperStateConnected&) const { return std::nullopt; }
    Banner operator()(const HelperStateUnauthorized& refused) const
    {
        // Told apart from another build's refusal because reinstalling for this build would not help.
        if (refused.cause == HelperRefusal::programUnreadable)
            return HelperBannerModel {
                "The helper can't read this app's program and won't accept its commands: it doesn't run as root, and "
                "this copy runs as another user or is the installed one. Install the helper, or run an uninstalled "
                "build as the helper's user.",
                "Install Helper…"};
        return HelperBannerModel {
            "The helper was installed for a different build of this app and won't accept its commands.",
            "Reinstall Helper…"};
    }
    // The error's own message is the banner text, so an empty message still gives a banner with
    // its button.
    Banner operator()(const HelperStateError& error) const { return HelperBannerModel {error.message, "Try Again…"}; }
};

} // namespace

std::optional<HelperBannerModel> helperBanner(const HelperState& state, bool allowsHelperTransport)
{
    auto banner = std::visit(BannerOf {}, state);
    // An absent banner must not be dereferenced, and there is no button to disable.
    if (banner)
        banner->buttonEnabled = allowsHelperTransport;
    return banner;
}

void moveViewPreferences(PreferencesStore& controllerSettings, PreferencesStore& standard)
{
    // Without this test a single store would lose its values: the loop would find the key already
    // present, skip the copy and then remove it.
    if (&controllerSettings == &standard)
        return;
    for (const char* key : {historyText::metricKey, historyText::rangeKey, tileDetailText::rangeKey}) {
        std::optional<PreferenceValue> old = controllerSettings.objectForKey(key);
        if (!old)
            continue;
        if (!standard.objectForKey(key))
            standard.set(std::move(old), key);
        // Removed only after the copy, so a run cut short between the two leaves the value in
        // place for the next call.
        controllerSettings.set(std::nullopt, key);
    }
}

std::string mainWindowTitle(const std::string& productName)
{
    return productName.empty() ? sceneTitle : productName;
}

} // namespace tavelin
