/*
 * Checks the mapping from the helper's connection state to the short line and tint shown for it. A
 * connected helper gives no line at all, so the caller can leave the space empty.
 */
#include "ui/common/HelperStatusSummary.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(HelperStatusSummaryTest, OneLinePerStateExceptConnected)
{
    // An error gives the same line with or without a message.
    const struct
    {
        HelperState state;
        std::optional<HelperStatusLine> line;
    } cases[] = {
        {HelperStateChecking {}, HelperStatusLine {"Checking helper…", Tint::secondary}},
        {HelperStateNotInstalled {}, HelperStatusLine {"Helper not installed — monitoring only", Tint::orange}},
        {HelperStateOutdated {}, HelperStatusLine {"Helper outdated — update in Settings", Tint::orange}},
        {HelperStateNotRunning {}, HelperStatusLine {"Helper not responding — monitoring only", Tint::orange}},
        {HelperStateConnected {}, std::nullopt},
        {HelperStateUnauthorized {}, HelperStatusLine {"Helper needs reinstall for this build", Tint::orange}},
        // The error's own message belongs to the banner, not to this line.
        {HelperStateError {"socket refused"}, HelperStatusLine {"Helper unavailable — monitoring only", Tint::orange}},
        {HelperStateError {""}, HelperStatusLine {"Helper unavailable — monitoring only", Tint::orange}},
    };
    for (const auto& c : cases) {
        // The trace shows the position of the state among the alternatives; the two error cases
        // share one, so it does not tell them apart.
        SCOPED_TRACE(c.state.index());
        EXPECT_EQ(helperStatusSummary(c.state), c.line);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
