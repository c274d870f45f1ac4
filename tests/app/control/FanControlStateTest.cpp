/*
 * Fills each field of a FanControlState that these tests track, for fans 0 and 1, calls one of its
 * forget methods, and reads back which fields still hold an entry for a fan. The answer is a set
 * of field names, so a table row says in one value both what must go and what must stay. A failed
 * comparison then names the fields that differ. Two further tests look at what sleep remembers
 * about fans that may still be forced, and at a mode change of one fan leaving the other's entries
 * in place.
 */
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/control/FanControlState.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Names = std::set<std::string>;

// Every per-fan field of the state holding something for fans 0 and 1.
void rememberEverything(FanControlState& state)
{
    // Two fans are filled so that forgetting one fan can be told apart from forgetting them all.
    for (const FanId fan : {FanId {0}, FanId {1}}) {
        state.engine.curveHandedOff.insert(fan);
        state.engine.governors[fan] = DemandGovernor {};
        state.engine.liveProfileDemand[fan] = 50;
        state.engine.liveProfileWinningInput[fan] = "CPU";
        state.engine.liveProfileHandedOff.insert(fan);
        state.engine.thermalGuard.guardedFans.insert(fan);
        // The values 3000, 7 and 8 carry no meaning here: remembered() asks whether a fan has an
        // entry, not what the entry says.
        state.commands.lastSent.modify([&](auto& m) { m[fan] = 3000; });
        state.commands.pendingToken.modify([&](auto& m) { m[fan] = 7; });
        state.commands.handBackToken[fan] = 8;
        state.commands.confirmedHandedBack.insert(fan);
        state.commands.needsAutoConfirmation.insert(fan);
        state.commands.attemptedForcedFans.insert(fan);
        state.commands.faultedFans.insert(fan);
        state.commands.handBackUnconfirmed.insert(fan);
        // The result of failed() is dropped on purpose. The call is made for the entry it leaves
        // in the retry's fans, which remembered() looks for.
        state.commands.writeRetry.modify([&](FanWriteRetry& r) { (void)r.failed(fan, MonoTime {}); });
        (void)state.commands.autoRetry.failed(fan, MonoTime {});
        state.commands.acknowledgedTargets[fan] = {3000, MonoTime {}};
    }
    // A single flag for the whole state rather than an entry per fan, so it has no name in the set
    // and the table checks it separately.
    state.engine.thermalGuardActive.set(true);
}

// The fields that still hold something for `fan`.
Names remembered(const FanControlState& s, FanId fan)
{
    Names names;
    // The count of a fan in a set or map is 0 or 1, which converts to the bool that decides
    // whether the name is noted.
    const auto note = [&](const char* name, bool holds) {
        if (holds)
            names.insert(name);
    };
    note("curveHandedOff", s.engine.curveHandedOff.count(fan));
    note("governors", s.engine.governors.count(fan));
    note("liveProfileDemand", s.engine.liveProfileDemand.count(fan));
    note("liveProfileWinningInput", s.engine.liveProfileWinningInput.count(fan));
    note("liveProfileHandedOff", s.engine.liveProfileHandedOff.count(fan));
    note("thermalGuardedFans", s.engine.thermalGuard.guardedFans.count(fan));
    note("lastSent", s.commands.lastSent.peek().count(fan));
    note("pendingToken", s.commands.pendingToken.peek().count(fan));
    note("handBackToken", s.commands.handBackToken.count(fan));
    note("confirmedHandedBack", s.commands.confirmedHandedBack.count(fan));
    note("needsAutoConfirmation", s.commands.needsAutoConfirmation.count(fan));
    note("attemptedForcedFans", s.commands.attemptedForcedFans.count(fan));
    note("faultedFans", s.commands.faultedFans.count(fan));
    note("handBackUnconfirmed", s.commands.handBackUnconfirmed.count(fan));
    note("writeRetry", s.commands.writeRetry.peek().fans.count(fan));
    note("autoRetry", s.commands.autoRetry.fans.count(fan));
    note("acknowledgedTargets", s.commands.acknowledgedTargets.count(fan));
    return names;
}

// Must list the same names as remembered(). A new per-fan field has to be added in three places:
// filled in rememberEverything(), noted in remembered() and named here. If one is left out, the
// comparisons either fail or no longer cover the field.
const Names everything {"curveHandedOff",       "governors",          "liveProfileDemand",   "liveProfileWinningInput",
                        "liveProfileHandedOff", "thermalGuardedFans", "lastSent",            "pendingToken",
                        "handBackToken",        "confirmedHandedBack", "needsAutoConfirmation", "attemptedForcedFans",
                        "faultedFans",          "handBackUnconfirmed", "writeRetry",          "autoRetry",
                        "acknowledgedTargets"};

// Takes the names by value, so the shared set stays whole for the next row. Erasing a name that is
// not there does nothing, which means a misspelt name leaves its field in the expected set.
Names without(Names names, const Names& forgotten)
{
    for (const auto& name : forgotten)
        names.erase(name);
    return names;
}

// Each row starts from a full state, forgets for one occasion and compares what fan 0 has left.
TEST(FanControlStateTest, EachOccasionForgetsWhatItMust)
{
    // The last value of a Fan is whether it is forced, so fan 0 is forced and fan 1 is not.
    const std::vector<Fan> fans {Fan {0, "Left", 1200, 6000, 2000, 2000, true}, Fan {1, "Right", 1200, 6000, 2000, 2000, false}};
    struct Case
    {
        const char* occasion;
        std::function<void(FanControlState&)> forget;
        Names keptForFan0;
        // After the mode change of fan 0, fan 1 is still guarded and the flag stays true. The
        // other occasions clear the guarded fans and the flag with them.
        bool guardActiveAfter;
    };
    const Names commandsOut {"lastSent", "pendingToken", "handBackToken", "confirmedHandedBack", "handBackUnconfirmed"};
    const Names governing {"governors", "liveProfileHandedOff", "thermalGuardedFans"};
    const Names speedHistory {"governors", "liveProfileHandedOff", "thermalGuardedFans", "liveProfileDemand",
                              "liveProfileWinningInput", "faultedFans"};
    // Tells the sleep rows which fans are meant to be automatic: fan 0 is, fan 1 is not.
    const auto automaticFan0 = [](FanId fan) { return fan == 0; };
    // Rows are easiest to read in pairs. An unconfirmed sleep keeps attemptedForcedFans and
    // needsAutoConfirmation, which a confirmed one drops. A return to automatic during a reset's
    // hand-back keeps six fields that the plain one drops, among them the tokens, because the
    // hand-back still needs them. curveHandedOff appears in no row's list, so it outlives all of
    // these occasions.
    const Case cases[] = {
        {"sleep, hand-back confirmed",
         [&](auto& s) { s.forgetBeforeSleep(true, fans, automaticFan0); },
         without(everything, {"lastSent", "pendingToken", "handBackToken", "confirmedHandedBack", "handBackUnconfirmed",
                              "governors", "liveProfileHandedOff", "thermalGuardedFans", "attemptedForcedFans",
                              "needsAutoConfirmation", "faultedFans", "acknowledgedTargets", "writeRetry", "autoRetry"}),
         false},
        {"sleep, hand-back not confirmed",
         [&](auto& s) { s.forgetBeforeSleep(false, fans, automaticFan0); },
         without(everything, {"lastSent", "pendingToken", "handBackToken", "confirmedHandedBack", "handBackUnconfirmed",
                              "governors", "liveProfileHandedOff", "thermalGuardedFans", "faultedFans",
                              "acknowledgedTargets", "writeRetry", "autoRetry"}),
         false},
        {"mode change of fan 0",
         [](auto& s) { s.forgetModeChange(0); },
         without(everything, {"lastSent", "governors", "liveProfileDemand", "liveProfileWinningInput",
                              "liveProfileHandedOff", "thermalGuardedFans", "faultedFans", "handBackToken",
                              "confirmedHandedBack"}),
         true},
        {"preset applied",
         [](auto& s) { s.forgetPresetApplied(); },
         without(everything, {"lastSent", "handBackToken", "confirmedHandedBack", "governors", "liveProfileHandedOff",
                              "thermalGuardedFans", "liveProfileDemand", "liveProfileWinningInput", "faultedFans"}),
         false},
        {"factory reset",
         [](auto& s) { s.forgetForReset(); },
         without(everything, {"lastSent", "confirmedHandedBack", "acknowledgedTargets", "handBackUnconfirmed",
                              "governors", "liveProfileHandedOff", "thermalGuardedFans", "liveProfileDemand",
                              "liveProfileWinningInput", "faultedFans"}),
         false},
        {"return to automatic",
         [](auto& s) { s.forgetReturnToAutomatic(false); },
         without(everything, {"lastSent", "governors", "liveProfileHandedOff", "thermalGuardedFans", "faultedFans",
                              "acknowledgedTargets", "handBackToken", "pendingToken", "confirmedHandedBack",
                              "attemptedForcedFans", "needsAutoConfirmation", "handBackUnconfirmed"}),
         false},
        {"return to automatic during a reset's hand-back",
         [](auto& s) { s.forgetReturnToAutomatic(true); },
         without(everything, {"lastSent", "governors", "liveProfileHandedOff", "thermalGuardedFans", "faultedFans",
                              "acknowledgedTargets"}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.occasion);
        // A fresh state for each row, so nothing forgotten by one occasion can hide a mistake in
        // the next.
        FanControlState state;
        rememberEverything(state);
        c.forget(state);
        EXPECT_EQ(remembered(state, 0), c.keptForFan0);
        EXPECT_EQ(state.engine.thermalGuardActive.peek(), c.guardActiveAfter);
    }
}

TEST(FanControlStateTest, SleepKeepsFansThatMayStillBeForcedToConfirmAfterWake)
{
    const std::vector<Fan> fans {Fan {0, "Left", 1200, 6000, 2000, 2000, true}, Fan {1, "Right", 1200, 6000, 2000, 2000, false},
                                 Fan {2, "Rear", 1200, 6000, 2000, 2000, true}};
    FanControlState state;
    // Fan 1 is not reported as forced but has been sent a speed; fans 0 and 2 are the reverse.
    // Both kinds must end up in the set, giving 0, 1 and 2.
    state.commands.attemptedForcedFans = {1};
    // The hand-back is not confirmed, so sleep must remember whom to ask about later. The
    // predicate turns fan 2 down, which takes it out of needsAutoConfirmation but not out of
    // attemptedForcedFans.
    state.forgetBeforeSleep(false, fans, [](FanId fan) { return fan != 2; });
    EXPECT_EQ(state.commands.attemptedForcedFans, (std::set<FanId> {0, 1, 2})) << "forced, or sent a speed";
    EXPECT_EQ(state.commands.needsAutoConfirmation, (std::set<FanId> {0, 1})) << "only fans meant to be automatic";
}

TEST(FanControlStateTest, AModeChangeLeavesOtherFansAlone)
{
    FanControlState state;
    rememberEverything(state);
    // The table compares fan 0 only; this looks at fan 1, which must still have an entry in each
    // of the fields.
    state.forgetModeChange(0);
    EXPECT_EQ(remembered(state, 1), everything);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
