/*
 * Connects the update controller to the fan controller through two callbacks and derives an
 * updater factory from the bundle's information. When version or folder is missing,
 * signedFeedFactory returns an empty factory, which make replaces with one that yields no updater.
 */
#include "app/composition/ApplicationUpdates.h"

#include "app/control/FanController.h"
#include "app/shell/SignedFeedUpdater.h"

namespace tavelin {

namespace ApplicationUpdates {

namespace {

// Empty text counts as absent, so an empty CFBundleVersion still lets the short version string be
// tried.
std::optional<std::string> nonEmptyText(const json::Json& info, const char* key)
{
    auto text = json::stringMember(info, key);
    if (text && text->empty())
        return std::nullopt;
    return text;
}

} // namespace

std::unique_ptr<UpdateController>
make(FanController& controller, MainQueue& queue, UpdateController::UpdaterFactory factory)
{
    if (!factory)
        factory = [](const AppConfiguration&, SoftwareUpdaterDelegate&) { return std::unique_ptr<SoftwareUpdater>(); };
    // The controller is captured by reference and must outlive the returned UpdateController. Only
    // success or failure is passed on; the error detail is dropped.
    auto returnAllToAutomatic = [&controller](std::function<void(bool)> done) {
        controller.returnAllToAutomatic([done = std::move(done)](Expected<void, FanController::AutomaticError> result) {
            done(result.has_value());
        });
    };
    auto setLastError = [&controller](std::string text) { controller.setLastError(std::move(text)); };
    return std::make_unique<UpdateController>(std::move(factory), queue, std::move(returnAllToAutomatic),
                                              std::move(setLastError));
}

UpdateController::UpdaterFactory signedFeedFactory(const json::Json& info,
                                                   const std::optional<std::filesystem::path>& installation,
                                                   SignedFeedUpdater::Services services)
{
    // Without its own version every release would look newer; without its folder nothing can be
    // swapped in place.
    auto version = nonEmptyText(info, "CFBundleVersion");
    if (!version)
        version = nonEmptyText(info, "CFBundleShortVersionString");
    // Returns an empty function, not one that fails later, so callers can test the result
    // directly.
    if (!version || !installation || installation->empty())
        return {};
    return SignedFeedUpdater::factory(*version, *installation, std::move(services));
}

} // namespace ApplicationUpdates

} // namespace tavelin
