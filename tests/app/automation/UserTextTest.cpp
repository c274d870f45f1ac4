/*
 * Checks the helpers that trim, count and cut text typed by users. They work on UTF-8 and on
 * characters as a reader sees them, not on bytes, and malformed bytes must come through unchanged.
 */
#include "app/automation/UserText.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(UserTextTest, TrimsUnicodeSpaceButKeepsEverythingElse)
{
    struct Case
    {
        const char* label;
        std::string input;
        std::string trimmed;
    };
    // The malformed inputs resemble white space: E3 80 is the start of an ideographic space, and
    // C0 A0 is an overlong form of an ordinary one. Both must be kept, because only well-formed
    // white space is trimmed.
    const Case cases[] = {
        {"ascii", " \t\r\n name \n", "name"},
        {"ideographic and no-break spaces", "\xE3\x80\x80\xC2\xA0name\xE2\x80\xA8", "name"},
        {"inner space stays", "  a  b  ", "a  b"},
        {"only space", " \xE2\x80\x83 ", ""},
        {"stray continuation byte is content", "\x80 x \x80", "\x80 x \x80"},
        {"truncated sequence at the end is content", "x \xE3\x80", "x \xE3\x80"},
        {"overlong space is content", "\xC0\xA0x", "\xC0\xA0x"},
        {"zero-width space is not white space", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(trimmedText(c.input), c.trimmed);
    }
}

TEST(UserTextTest, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("abc"), 3u);
    EXPECT_EQ(characterCount("e\xCC\x81"), 1u);                         // e + combining acute
    EXPECT_EQ(characterCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u); // thumbs up + skin tone
    // Neither byte can occur in UTF-8, and each counts as one character.
    EXPECT_EQ(characterCount("\xFF\xFE"), 2u);
}

TEST(UserTextTest, PrefixCutsAtCharacterBoundariesAndKeepsTextThatFits)
{
    struct Case
    {
        const char* label;
        std::string input;
        std::size_t count;
        std::string prefix;
    };
    // The literal is split before "f" because f is a hex digit and would otherwise be read as part
    // of the \x81 escape. Cutting that text to one character keeps three bytes, the letter and its
    // accent.
    const Case cases[] = {
        {"empty", "", 3, ""},
        {"none wanted", "abc", 0, ""},
        {"combining mark stays with its letter", "e\xCC\x81" "f", 1, "e\xCC\x81"},
        {"exactly fits: bytes kept as they came", "a\xFF", 2, "a\xFF"},
        {"shorter: bytes kept as they came", "\xFF", 5, "\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(characterPrefix(c.input, c.count), c.prefix);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
