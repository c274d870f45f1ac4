#pragma once

#include "app/model/HelperState.h"

#include <optional>
#include <string>

namespace tavelin {

class PreferencesStore;

// What the main window's shell shows, computed from the controller's observed state. Qt-free;
// ContentView draws it.

// The helper banner's row: absent while the helper is being checked or is connected. Every button
// installs the helper; it is disabled in build channels without helper access, the text stays.
struct HelperBannerModel
{
    std::string message;
    std::string buttonTitle;
    bool buttonEnabled = true;
    bool operator==(const HelperBannerModel&) const = default;
};
std::optional<HelperBannerModel> helperBanner(const HelperState& state, bool allowsHelperTransport);

// The controller's error text, shown as an alert while there is one.
namespace errorAlert {
inline constexpr const char* title = "Fan Control";
inline constexpr const char* button = "OK";
} // namespace errorAlert

// The views' own preferences live in the standard store whatever the channel. The history card's
// metric and range and the detail sheets' range were once kept in the controller's settings (in
// the development, test and beta channels a suite of their own): each value found there is moved
// into `standard` once, unless `standard` already holds one of its own, and removed from
// `controllerSettings`. Nothing happens when both are the same store.
void moveViewPreferences(PreferencesStore& controllerSettings, PreferencesStore& standard);

// The main window's title: the machine's product name; the scene's own name until one is known.
std::string mainWindowTitle(const std::string& productName);
inline constexpr const char* sceneTitle = "Tavelin";

} // namespace tavelin
