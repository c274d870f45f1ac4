#include "fakes/XDisplay.h"

#include <gtest/gtest.h>

#include "DesktopTestSupport.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A display counts as up only where a server answers the connection setup, and a name that is
// not a local display is never one.
TEST(XDisplayTest, OnlyAServerThatAnswersMakesADisplay)
{
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.started());
    EXPECT_TRUE(xDisplayAnswers(xvfb.display()));
    for (const char* none : {":65000", "", ":", "1", ":1x", ":-1", "host:1"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(xDisplayAnswers(none));
    }
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitForXDisplay(":65000", std::chrono::milliseconds(100)));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2)) << "within its limit";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
