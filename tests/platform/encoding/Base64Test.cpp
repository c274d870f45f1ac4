#include "platform/encoding/Base64.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& [bytes, text] : vectors) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64::encode(bytes), text);
        EXPECT_EQ(Base64::decode(text), bytes);
    }

    std::string every;
    for (int i = 0; i < 256; ++i)
        every += static_cast<char>(i);
    EXPECT_EQ(Base64::decode(Base64::encode(every)), every);
}

TEST(Base64Test, RefusesAnythingButTheOneCanonicalText)
{
    const std::string rejected[] = {
        "Zg",       // padding missing
        "Zg=",      // length not a multiple of four
        "Z===",     // too much padding
        "Zg==Zg==", // padding before the end
        "Zm 9v",    // white space
        "Zm9v\n",
        "Zm-_", // URL-safe alphabet
        "Zh==", // leftover bits set: would decode like "Zg=="
        "Zm9=",
    };
    for (const auto& text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Base64::decode(text), std::nullopt);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
