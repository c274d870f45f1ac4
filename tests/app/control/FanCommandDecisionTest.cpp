/*
 * Tables for decideFanCommand, which looks at the state of one fan and answers with a speed to
 * send, a hand-back to the system, or nothing. Each case takes a base state, changes a few fields
 * and compares the whole answer. The first test starts from a fan held at a speed, the second from
 * one that should be given back. Time is a field of the input, so back-offs are tested without
 * waiting.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "app/control/FanCommandDecision.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// Retry times in the cases are set relative to this; one equal to it counts as already due.
const MonoTime now = MonoTime {} + 100s;

FanCommand nothing() { return {}; }
FanCommand handBack() { return {FanCommand::Kind::handBack}; }
// `whole` is the same speed as an integer, with the fraction cut off, and is compared separately.
FanCommand set(double rpm, std::int64_t whole) { return {FanCommand::Kind::setRPM, rpm, whole}; }

// A forced fan of 1200 … 6000 RPM that was sent 3000 and wants 3000.
FanCommandInput steady()
{
    FanCommandInput fan;
    fan.desiredRPM = 3000;
    fan.isForced = true;
    fan.maxRPM = 6000;
    // Equal to the wanted speed, so the unchanged fan needs no command and whatever is sent comes
    // from the change in a case.
    fan.lastSent = 3000;
    fan.now = now;
    return fan;
}

// The same fan handed to the system by the thermal guard, not yet confirmed.
FanCommandInput guarded()
{
    FanCommandInput fan = steady();
    fan.desiredRPM.reset();
    fan.handedOffBySet = true;
    return fan;
}

TEST(FanCommandDecisionTest, SpeedsAreSentWhenNewEnoughAndTheWriteBackOffAllows)
{
    struct Case
    {
        const char* name;
        std::function<void(FanCommandInput&)> change;
        FanCommand expected;
    };
    // A speed goes out when it is at least 25 RPM from the last one sent: 3024.9 is held back,
    // while 2974.5 is sent with the whole part 2974, not rounded up. A fault lifts that threshold,
    // so even 3001 is sent. Only the onset of a fault, with wasFaulted still false, also skips the
    // write back-off; otherwise a lasting fault would retry on every pass. A speed that does not
    // fit the integer, such as 1e30, produces no command.
    const Case cases[] = {
        {"steady", [](auto&) {}, nothing()},
        {"a command is out", [](auto& f) { f.desiredRPM = 4000; f.commandPending = true; }, nothing()},
        {"never sent", [](auto& f) { f.lastSent.reset(); }, set(3000, 3000)},
        {"24.9 RPM away", [](auto& f) { f.desiredRPM = 3024.9; }, nothing()},
        {"25 RPM away, whole toward zero", [](auto& f) { f.desiredRPM = 2974.5; }, set(2974.5, 2974)},
        {"the fan reads not forced", [](auto& f) { f.isForced = false; }, set(3000, 3000)},
        {"faulted: any change goes out", [](auto& f) { f.faulted = f.wasFaulted = true; f.desiredRPM = 3001; }, set(3001, 3001)},
        {"faulted, unchanged", [](auto& f) { f.faulted = f.wasFaulted = true; }, nothing()},
        {"write back-off running", [](auto& f) { f.lastSent.reset(); f.writeRetryAt = now + 1s; }, nothing()},
        {"write back-off over", [](auto& f) { f.lastSent.reset(); f.writeRetryAt = now; }, set(3000, 3000)},
        {"newly faulted skips the back-off",
         [](auto& f) { f.faulted = true; f.desiredRPM = 6000; f.writeRetryAt = now + 60s; }, set(6000, 6000)},
        {"faulted before: the back-off holds",
         [](auto& f) { f.faulted = f.wasFaulted = true; f.desiredRPM = 6000; f.writeRetryAt = now + 60s; }, nothing()},
        {"beyond 64 bits", [](auto& f) { f.lastSent.reset(); f.desiredRPM = 1e30; }, nothing()},
        {"not finite", [](auto& f) { f.lastSent.reset(); f.desiredRPM = std::numeric_limits<double>::infinity(); }, nothing()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy per case, so changes do not add up.
        FanCommandInput fan = steady();
        c.change(fan);
        EXPECT_EQ(decideFanCommand(fan), c.expected);
    }
}

TEST(FanCommandDecisionTest, FansWithoutASpeedAreHandedBackOncePacedByTheirBackOff)
{
    struct Case
    {
        const char* name;
        std::function<void(FanCommandInput&)> change;
        FanCommand expected;
    };
    // An unconfirmed hand-back may mean that nobody is controlling the fan, so the maximum is sent
    // first, even while the hand-back's own back-off runs. Once 6000 is the last speed sent, the
    // hand-back is asked for again when it is due. If the maximum is not finite there is no speed
    // to send, and the hand-back is repeated directly. A fan in automatic mode needs a command
    // just while its confirmation is awaited.
    const Case cases[] = {
        {"guarded", [](auto&) {}, handBack()},
        {"guarded, confirmed", [](auto& f) { f.confirmedHandedBack = true; }, nothing()},
        {"hand-back out", [](auto& f) { f.handBackOutstanding = true; }, nothing()},
        {"a command is out", [](auto& f) { f.commandPending = true; }, nothing()},
        {"hand-back back-off running", [](auto& f) { f.autoRetryAt = now + 5s; }, nothing()},
        {"hand-back back-off over", [](auto& f) { f.autoRetryAt = now; }, handBack()},
        {"automatic, awaiting confirmation",
         [](auto& f) { f.handedOffBySet = false; f.automaticMode = f.needsAutoConfirmation = true; }, handBack()},
        {"automatic, confirmed", [](auto& f) { f.handedOffBySet = false; f.automaticMode = true; }, nothing()},
        {"hand-back not confirmed: maximum first",
         [](auto& f) { f.handBackUnconfirmed = true; f.autoRetryAt = now + 5s; }, set(6000, 6000)},
        {"hand-back not confirmed, at maximum: asked again when due",
         [](auto& f) { f.handBackUnconfirmed = true; f.lastSent = 6000; }, handBack()},
        {"hand-back not confirmed, at maximum, back-off running",
         [](auto& f) { f.handBackUnconfirmed = true; f.lastSent = 6000; f.autoRetryAt = now + 5s; }, nothing()},
        {"hand-back not confirmed, no usable maximum",
         [](auto& f) { f.handBackUnconfirmed = true; f.maxRPM = std::numeric_limits<double>::infinity(); }, handBack()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // desiredRPM is empty here, so a setRPM answer can come from nothing but the fan's
        // maximum.
        FanCommandInput fan = guarded();
        c.change(fan);
        EXPECT_EQ(decideFanCommand(fan), c.expected);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
