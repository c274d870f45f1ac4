/*
 * Trims, counts and shortens UTF-8 text without splitting its characters. Trimming uses the small
 * decoder below and needs no conversion; counting and shortening convert the text to UTF-16 and
 * walk ICU's character boundaries. An "e" followed by a combining accent therefore counts as one
 * character, although it is two code points.
 */
#include "app/automation/UserText.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tavelin {

namespace {

struct Decoded
{
    char32_t codePoint = 0; // meaningful only when valid
    std::size_t length = 1;
    bool valid = false;
};

// One UTF-8 sequence at `index`; a malformed byte decodes as one invalid unit.
Decoded decodeAt(std::string_view text, std::size_t index)
{
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80)
        return {lead, 1, true};
    // C0 and C1 could start only overlong forms, and leads above F4 only values past 10FFFF, so
    // they fall through to the invalid branch. As an example, E2 80 83 starts with 2, grows to
    // 0x80 and ends as 0x2003.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return {};
    }
    // A sequence cut short by the end of the text is invalid; this check keeps the loop below from
    // reading past the view.
    if (index + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[index + i]);
        if ((next & 0xC0u) != 0x80u)
            return {};
        value = (value << 6) | (next & 0x3Fu);
    }
    // Two-byte forms need no test, since leads from C2 up give at least 0x80. E0 80 A0 would
    // decode to 0x20, a space, and is refused here.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {};
    return {value, length, true};
}

bool isTrimmed(const Decoded& decoded)
{
    // Malformed bytes are content, not space.
    return decoded.valid && u_hasBinaryProperty(static_cast<UChar32>(decoded.codePoint), UCHAR_WHITE_SPACE);
}

} // namespace

std::string trimmedText(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded decoded = decodeAt(text, begin);
        if (!isTrimmed(decoded))
            break;
        begin += decoded.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the lead byte of the last sequence (at most three continuation bytes).
        std::size_t lead = end - 1;
        while (lead > begin && end - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0u) == 0x80u)
            --lead;
        const Decoded decoded = decodeAt(text, lead);
        // The sequence must end exactly at `end`. With a space followed by a stray 80 byte, the
        // step back lands on the space, whose length of 1 falls short of `end`, so trimming stops
        // and the stray byte is kept.
        if (lead + decoded.length != end || !isTrimmed(decoded))
            break;
        end = lead;
    }
    return std::string(text.substr(begin, end - begin));
}

namespace {

// The text as UTF-16 with a user-perceived-character iterator over it; no iterator when ICU
// cannot make one.
struct CharacterBreaks
{
    icu::UnicodeString unicode;
    std::unique_ptr<icu::BreakIterator> breaks;
};

CharacterBreaks characterBreaks(std::string_view text)
{
    CharacterBreaks result;
    result.unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    result.breaks.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        result.breaks.reset();
    if (result.breaks)
        result.breaks->setText(result.unicode);
    return result;
}

} // namespace

std::size_t characterCount(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto [unicode, breaks] = characterBreaks(text);
    // Without an iterator the count falls back to code points, so a combining accent counts
    // separately.
    if (!breaks)
        return static_cast<std::size_t>(unicode.countChar32());
    std::size_t count = 0;
    breaks->first();
    while (breaks->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::string characterPrefix(std::string_view text, std::size_t count)
{
    if (text.empty())
        return std::string();
    const auto [unicode, breaks] = characterBreaks(text);
    // Without an iterator nothing is cut, so the result may be longer than `count` characters.
    if (!breaks)
        return std::string(text);
    std::int32_t end = breaks->first();
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t next = breaks->next();
        // The text has fewer than `count` characters, so it is returned whole.
        if (next == icu::BreakIterator::DONE)
            return std::string(text);
        end = next;
    }
    // Exactly `count` characters: the text is kept as it came.
    if (end == unicode.length())
        return std::string(text);
    // `end` counts UTF-16 units, so the cut is made in the converted text and not in the original
    // bytes. Malformed bytes in a shortened text thus come out as U+FFFD. A `count` of 0 leaves
    // `end` at 0 and gives an empty string.
    std::string prefix;
    unicode.tempSubString(0, end).toUTF8String(prefix);
    return prefix;
}

} // namespace tavelin
