/*
 * Checks the UTF-8 validator against a table of well-formed and malformed byte strings.
 */
#include "platform/encoding/Utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(Utf8Test, AcceptsOnlyWellFormedText)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    // The valid rows cover one to four byte characters and an embedded NUL, which needs the
    // explicit length. The malformed ones are a byte that never occurs, "/" encoded in two and in
    // three bytes, the surrogate U+D800, U+110000 just past the last code point, a character cut
    // short and a lone continuation byte.
    const Case cases[] = {
        {"PING", true},
        {"SET 0 2000 \xc2\xb0 \xe2\x80\x94 \xf0\x9f\x92\xa8", true},
        {std::string("A\0B", 3), true},
        {"\xff", false},
        {"\xc0\xaf", false},
        {"\xe0\x80\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\xe2\x80", false},
        {"\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
