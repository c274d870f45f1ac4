#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/SignedFeedUpdater.h"
#include "app/shell/UpdateController.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

class FanController;
class MainQueue;

// The running application's software updates, joined to its fan controller.
namespace ApplicationUpdates {

// The update controller: before a relaunch every fan goes back to automatic through `controller`,
// and a relaunch that could not be confirmed is held with its text shown as the controller's
// error. An empty factory leaves updating off. The controller and the queue outlive it.
std::unique_ptr<UpdateController>
make(FanController& controller, MainQueue& queue, UpdateController::UpdaterFactory factory);

// The live updater's factory over the bundle's signed feed, installing into the folder that holds
// the running program, compared against the bundle's version ("CFBundleVersion", else
// "CFBundleShortVersionString"). Empty when the folder or the version is unknown; one that only
// says why updating is off when the folder is not the bundle's own (BundleInfo::whyNotOwnFolder).
// Everything it is given outlives the update controller.
UpdateController::UpdaterFactory signedFeedFactory(const json::Json& info,
                                                   const std::optional<std::filesystem::path>& installation,
                                                   SignedFeedUpdater::Services services);

} // namespace ApplicationUpdates

} // namespace tavelin
