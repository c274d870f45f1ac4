#pragma once

#include "app/hardware/ThermalState.h"

#include <string>

namespace tavelin {

// The texts of the notices the dashboard shows under the fans' header and the shell frames. Qt-free.

// The notice shown while the thermal guard holds fans.
struct ThermalGuardNoticeModel
{
    std::string title;
    std::string message;
    bool operator==(const ThermalGuardNoticeModel&) const = default;
};
ThermalGuardNoticeModel thermalGuardNotice(ThermalState state, bool confirmed);

// The safe-mode notice has fixed texts.
namespace safeModeNotice {
inline constexpr const char* title = "Safe mode";
inline constexpr const char* message =
    "Tavelin quit unexpectedly twice while starting, so your fans stay in Automatic and your saved fan profile "
    "wasn't re-applied. Sending the crash report helps get this fixed.";
inline constexpr const char* sendCrashReport = "Send Crash Report…";
inline constexpr const char* restoreSavedProfile = "Restore Saved Profile";
} // namespace safeModeNotice

} // namespace tavelin
