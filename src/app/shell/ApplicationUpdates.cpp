/*
 * Connects the update controller to the fan controller and chooses the updater factory it works
 * with. make wraps the fan controller in two callbacks, one returning the fans to automatic and
 * one setting the error text. signedFeedFactory yields an empty factory, one that fails with an
 * explanation, or the live signed-feed one; make accepts an empty factory and puts a substitute in
 * its place.
 */
#include "app/shell/ApplicationUpdates.h"

#include "app/control/FanController.h"
#include "app/shell/SignedFeedUpdater.h"
#include "platform/bundle/BundleInfo.h"

namespace tavelin {

namespace ApplicationUpdates {

namespace {

// A member that is present but empty counts as missing, so an empty CFBundleVersion still falls
// back to the short version string.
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
    // The substitute succeeds with a null updater, so the update controller is handed a callable
    // factory in either case.
    if (!factory)
        factory = [](const AppConfiguration&, SoftwareUpdaterDelegate&) { return std::unique_ptr<SoftwareUpdater>(); };
    auto returnAllToAutomatic = [&controller](std::function<void(bool)> done) {
        // Only success or failure is passed on; the details of the error stop here.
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
    if (!version || !installation || installation->empty())
        return {};
    // An update swaps the whole folder for the new release's: in a folder shared with other
    // programs (/usr/bin) that would take them all away.
    if (const auto why = BundleInfo::whyNotOwnFolder(*installation)) {
        // The reason follows the folder's path in the same sentence, so whyNotOwnFolder has to
        // return a phrase that reads on from it, without a full stop.
        std::string note = "Updates are off: an update replaces the whole folder Tavelin runs from, and "
            + installation->string() + " " + *why + ". Install Tavelin into a folder of its own to update it here.";
        return [note = std::move(note)](const AppConfiguration&, SoftwareUpdaterDelegate&)
                   -> Expected<std::unique_ptr<SoftwareUpdater>, std::string> { return makeUnexpected(note); };
    }
    return SignedFeedUpdater::factory(*version, *installation, std::move(services));
}

} // namespace ApplicationUpdates

} // namespace tavelin
