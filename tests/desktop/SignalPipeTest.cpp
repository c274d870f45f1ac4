/*
 * Raises real signals and checks that each arrives later, from the event loop, with its own
 * number.
 */
#include "desktop/SignalPipe.h"

#include <csignal>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(SignalPipeTest, TerminationSignalsArriveOnTheEventLoop)
{
    SignalPipe pipe({SIGTERM, SIGINT});
    QSignalSpy received(&pipe, &SignalPipe::received);
    // Unless the pipe has replaced the default action, this ends the test program.
    std::raise(SIGTERM);
    EXPECT_EQ(received.count(), 0) << "nothing runs inside the handler";
    ASSERT_TRUE(received.wait(2000));
    EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
    std::raise(SIGINT);
    ASSERT_TRUE(received.wait(2000));
    EXPECT_EQ(received.at(1).at(0).toInt(), SIGINT);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
