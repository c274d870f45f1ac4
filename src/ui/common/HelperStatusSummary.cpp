/*
 * Maps the helper's state to a short status line and its tint by visiting the state with one
 * overload per alternative.
 */
#include "ui/common/HelperStatusSummary.h"

namespace tavelin {

namespace {

// There is no catch-all overload, so a state added to the variant has to be given its line here
// before std::visit compiles. Checking is the one line in the secondary tint, as it is not a
// problem; the others shown are orange. Connected returns no line at all, which callers must
// handle.
struct SummaryOf
{
    using Line = std::optional<HelperStatusLine>;
    Line operator()(const HelperStateChecking&) const { return HelperStatusLine {"Checking helper…", Tint::secondary}; }
    Line operator()(const HelperStateNotInstalled&) const
    {
        return HelperStatusLine {"Helper not installed — monitoring only", Tint::orange};
    }
    Line operator()(const HelperStateOutdated&) const
    {
        return HelperStatusLine {"Helper outdated — update in Settings", Tint::orange};
    }
    Line operator()(const HelperStateNotRunning&) const
    {
        return HelperStatusLine {"Helper not responding — monitoring only", Tint::orange};
    }
    Line operator()(const HelperStateConnected&) const { return std::nullopt; }
    Line operator()(const HelperStateUnauthorized&) const
    {
        return HelperStatusLine {"Helper needs reinstall for this build", Tint::orange};
    }
    Line operator()(const HelperStateError&) const
    {
        return HelperStatusLine {"Helper unavailable — monitoring only", Tint::orange};
    }
};

} // namespace

std::optional<HelperStatusLine> helperStatusSummary(const HelperState& state)
{
    return std::visit(SummaryOf {}, state);
}

} // namespace tavelin
