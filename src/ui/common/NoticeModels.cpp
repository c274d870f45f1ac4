/*
 * Composes the thermal guard notice: the title names the thermal state, and the message depends on
 * whether the hand-back to Automatic is confirmed.
 */
#include "ui/common/NoticeModels.h"

#include "ui/common/ThermalStateStyle.h"

namespace tavelin {

ThermalGuardNoticeModel thermalGuardNotice(ThermalState state, bool confirmed)
{
    return {"Thermal pressure: " + std::string(thermalStateName(state)),
            confirmed ? "Tavelin handed constrained fans back to macOS Automatic until thermal pressure drops."
                      : "Returning constrained fans to macOS Automatic (awaiting helper confirmation)…"};
}

} // namespace tavelin
