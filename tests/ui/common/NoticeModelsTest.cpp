/*
 * Checks that the thermal guard notice takes its title from the thermal state and its text from
 * whether the return to macOS control has been confirmed.
 */
#include "ui/common/NoticeModels.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(NoticeModelsTest, ThermalGuardNoticeNamesStateAndConfirmation)
{
    EXPECT_EQ(thermalGuardNotice(ThermalState::serious, true),
              (ThermalGuardNoticeModel {"Thermal pressure: Serious",
                                        "Tavelin handed constrained fans back to macOS Automatic until thermal "
                                        "pressure drops."}));
    EXPECT_EQ(thermalGuardNotice(ThermalState::critical, false),
              (ThermalGuardNoticeModel {"Thermal pressure: Critical",
                                        "Returning constrained fans to macOS Automatic (awaiting helper "
                                        "confirmation)…"}));
    // The cast makes a value that no named state has; the title must still be a whole sentence,
    // ending in Unknown.
    EXPECT_EQ(thermalGuardNotice(static_cast<ThermalState>(9), false).title, "Thermal pressure: Unknown");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
