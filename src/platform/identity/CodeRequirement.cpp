/*
 * Turns requirement text into a flat list of clauses and tests that list against a code identity
 * or a group id. parse() lexes the whole text first, then a recursive-descent Parser walks the
 * tokens with a cursor that only moves forward, and the first error ends the parse. The verdict
 * comes in two halves: isSatisfiedBy() judges the clauses about the file and lets group clauses
 * pass, while isRequiredGroup() judges only those. A group given by name matches nothing until
 * resolveGroups() has filled in its id, so that call belongs between parsing and the group test.
 */
#include "platform/identity/CodeRequirement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

namespace tavelin {

namespace {

enum class TokenKind
{
    word,
    string,
    hash,
    symbol,
};

struct Token
{
    TokenKind kind;
    std::string text;
};

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

// Splits the text into tokens; absent on anything it cannot read (an open string, a stray byte).
std::optional<std::vector<Token>> lex(std::string_view text)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == 'H' && i + 1 < text.size() && text[i + 1] == '"') {
            // An H directly before a quote starts a hash; any other H falls through to the word
            // branch. Backslashes mean nothing inside it, and its digits are checked later by
            // normalizedHash().
            const std::size_t close = text.find('"', i + 2);
            if (close == std::string_view::npos)
                return std::nullopt;
            tokens.push_back({TokenKind::hash, std::string(text.substr(i + 2, close - i - 2))});
            i = close + 1;
        } else if (c == '"') {
            std::string value;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                // An escaped quote must not end the string, so the character after a backslash is
                // taken literally and both are skipped. A backslash that is the last byte of the
                // text is kept as itself, and the string then fails as unclosed.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    value.push_back(text[i + 1]);
                    i += 2;
                } else if (text[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    value.push_back(text[i++]);
                }
            }
            if (!closed)
                return std::nullopt;
            tokens.push_back({TokenKind::string, std::move(value)});
        } else if (c == '[' || c == ']' || c == '=' || c == '(' || c == ')' || c == '!') {
            // No clause uses '!'. Giving it a token makes "!identifier x" end in the parser as
            // unsupported; a lexing failure would be reported as syntax.
            tokens.push_back({TokenKind::symbol, std::string(1, c)});
            ++i;
        } else if (isWordChar(c)) {
            const std::size_t start = i;
            while (i < text.size() && isWordChar(text[i]))
                ++i;
            tokens.push_back({TokenKind::word, std::string(text.substr(start, i - start))});
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

// Accepts exactly 64 hex digits and folds them to lower case, because isSatisfiedBy() compares
// hashes as plain strings.
std::optional<std::string> normalizedHash(const std::string& hex)
{
    if (hex.size() != 64)
        return std::nullopt;
    std::string lower;
    for (const char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return std::nullopt;
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return lower;
}

// The accept functions move the cursor only on a match, so a failed one leaves the token for the
// next alternative. The value readers consume their token even when its content is refused; their
// callers give up at that point.
class Parser
{
public:
    explicit Parser(std::vector<Token> tokens)
        : m_tokens(std::move(tokens))
    {
    }

    Expected<std::vector<CodeRequirement::Clause>, CodeRequirement::ParseError> requirement()
    {
        std::vector<CodeRequirement::Clause> clauses;
        if (auto error = conjunction(clauses, 0))
            return makeUnexpected(*error);
        // Tokens are left after a complete conjunction. A surplus ")" is malformed text; anything
        // else, such as the "or" in "identifier a or identifier b", is a construct this parser
        // does not take.
        if (!atEnd())
            return makeUnexpected(peekIsSymbol(")") ? Error::syntax : Error::unsupported);
        return clauses;
    }

private:
    using Error = CodeRequirement::ParseError;

    // Nesting beyond this is refused rather than followed: the text comes from the command line.
    static constexpr int maxDepth = 16;

    // term { "and" term }, appended to `clauses`; "and" is associative, so groups flatten.
    std::optional<Error> conjunction(std::vector<CodeRequirement::Clause>& clauses, int depth)
    {
        for (;;) {
            if (auto error = term(clauses, depth))
                return error;
            if (!acceptWord("and"))
                return std::nullopt;
        }
    }

    // "(" conjunction ")" | clause
    std::optional<Error> term(std::vector<CodeRequirement::Clause>& clauses, int depth)
    {
        if (acceptSymbol("(")) {
            // Depth counts the parentheses already open: sixteen nested groups parse, and the
            // seventeenth is refused before recursing, which bounds the stack.
            if (depth >= maxDepth)
                return Error::unsupported;
            if (auto error = conjunction(clauses, depth + 1))
                return error;
            if (!acceptSymbol(")"))
                return atEnd() ? Error::syntax : Error::unsupported;
            return std::nullopt;
        }
        auto next = clause();
        if (!next)
            return next.error();
        clauses.push_back(std::move(*next));
        return std::nullopt;
    }

    bool peekIsSymbol(std::string_view symbol) const
    {
        return peekIs(TokenKind::symbol) && m_tokens[m_position].text == symbol;
    }

    // The leading keyword picks the clause and nothing backtracks: once it is accepted, the rest
    // must fit or the whole parse fails.
    Expected<CodeRequirement::Clause, Error> clause()
    {
        if (acceptWord("identifier")) {
            // The result is ignored on purpose, since the "=" is optional here.
            acceptSymbol("=");
            const auto value = stringValue();
            if (!value)
                return makeUnexpected(Error::syntax);
            return CodeRequirement::Identifier {*value};
        }
        if (acceptWord("cdhash")) {
            acceptSymbol("=");
            const auto value = hashValue();
            if (!value)
                return makeUnexpected(Error::syntax);
            return CodeRequirement::Cdhash {*value};
        }
        if (acceptWord("anchor")) {
            acceptSymbol("=");
            // Looked at before hashValue() so that a form like "anchor apple" reports unsupported,
            // leaving syntax for a hash of the wrong length or with wrong digits.
            if (!peekIs(TokenKind::hash))
                return makeUnexpected(unsupportedOrSyntax());
            const auto value = hashValue();
            if (!value)
                return makeUnexpected(Error::syntax);
            return CodeRequirement::Anchor {*value};
        }
        if (acceptWord("certificate")) {
            if (!acceptWord("leaf") || !acceptSymbol("["))
                return makeUnexpected(unsupportedOrSyntax());
            if (!acceptWord("subject.OU"))
                return makeUnexpected(unsupportedOrSyntax());
            // From here on the form is fixed, so a mismatch is syntax, and unlike in the other
            // clauses the "=" is required.
            if (!acceptSymbol("]") || !acceptSymbol("="))
                return makeUnexpected(Error::syntax);
            const auto value = stringValue();
            if (!value)
                return makeUnexpected(Error::syntax);
            return CodeRequirement::TeamIdentifier {*value};
        }
        if (acceptWord("group")) {
            acceptSymbol("=");
            const auto value = stringValue();
            if (!value)
                return makeUnexpected(Error::syntax);
            return groupClause(*value);
        }
        return makeUnexpected(unsupportedOrSyntax());
    }

    // All digits: a group id (beyond the id range or the "no group" id, refused); else a name.
    static Expected<CodeRequirement::Clause, Error> groupClause(const std::string& value)
    {
        if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return CodeRequirement::Group {value, std::nullopt};
        // The value is not empty, as stringValue() refuses that. from_chars reports overflow
        // instead of wrapping: 4294967296 fails as out of range, while 4294967295 converts but
        // equals -1 as an id and is caught by the last test.
        std::uint32_t gid = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), gid);
        if (error != std::errc() || end != value.data() + value.size() || gid == static_cast<std::uint32_t>(-1))
            return makeUnexpected(Error::syntax);
        return CodeRequirement::Group {"", static_cast<gid_t>(gid)};
    }

    // Text that ran out is incomplete, hence syntax; a token that is present but unexpected counts
    // as unsupported.
    Error unsupportedOrSyntax() const { return atEnd() ? Error::syntax : Error::unsupported; }

    bool atEnd() const { return m_position >= m_tokens.size(); }

    bool peekIs(TokenKind kind) const { return !atEnd() && m_tokens[m_position].kind == kind; }

    bool acceptWord(std::string_view word)
    {
        if (!peekIs(TokenKind::word) || m_tokens[m_position].text != word)
            return false;
        ++m_position;
        return true;
    }

    bool acceptSymbol(std::string_view symbol)
    {
        if (!peekIs(TokenKind::symbol) || m_tokens[m_position].text != symbol)
            return false;
        ++m_position;
        return true;
    }

    // Bare words serve as values, keywords included: "identifier and" reads "and" as the
    // identifier.
    std::optional<std::string> stringValue()
    {
        if (!peekIs(TokenKind::string) && !peekIs(TokenKind::word))
            return std::nullopt;
        std::string value = m_tokens[m_position++].text;
        if (value.empty())
            return std::nullopt;
        return value;
    }

    std::optional<std::string> hashValue()
    {
        if (!peekIs(TokenKind::hash))
            return std::nullopt;
        return normalizedHash(m_tokens[m_position++].text);
    }

    std::vector<Token> m_tokens;
    std::size_t m_position = 0;
};

} // namespace

Expected<CodeRequirement, CodeRequirement::ParseError> CodeRequirement::parse(std::string_view text)
{
    auto tokens = lex(text);
    if (!tokens)
        return makeUnexpected(ParseError::syntax);
    if (tokens->empty())
        return makeUnexpected(ParseError::empty);
    Parser parser(std::move(*tokens));
    auto clauses = parser.requirement();
    if (!clauses)
        return makeUnexpected(clauses.error());
    CodeRequirement requirement;
    requirement.m_clauses = std::move(*clauses);
    return requirement;
}

// Every clause must hold, and the first that fails decides. A team clause fails when the identity
// has no team. Since group clauses pass here, a requirement made only of them accepts any
// identity, so callers must also consult isRequiredGroup() when namesGroup() is true.
bool CodeRequirement::isSatisfiedBy(const CodeIdentity& identity) const
{
    for (const auto& clause : m_clauses) {
        const bool satisfied = std::visit(
            [&](const auto& c) -> bool {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, Identifier>)
                    return identity.identifier == c.identifier;
                else if constexpr (std::is_same_v<T, Cdhash>)
                    return identity.cdhash == c.hashHex;
                else if constexpr (std::is_same_v<T, Anchor>)
                    return identity.team && identity.team->publicKeyHex == c.publicKeyHex;
                else if constexpr (std::is_same_v<T, TeamIdentifier>)
                    return identity.team && identity.team->teamIdentifier == c.teamIdentifier;
                else
                    return true; // a property of the process, checked by isRequiredGroup()
            },
            clause);
        if (!satisfied)
            return false;
    }
    // A default-constructed requirement has no clauses and must not match everything.
    return !m_clauses.empty();
}

// Clauses that already hold an id, numeric ones included, are skipped, so a repeated call retries
// only the names still unknown.
void CodeRequirement::resolveGroups(const std::function<std::optional<gid_t>(const std::string&)>& lookup)
{
    for (auto& clause : m_clauses) {
        if (auto* group = std::get_if<Group>(&clause); group && !group->gid)
            group->gid = lookup(group->name);
    }
}

bool CodeRequirement::namesGroup() const
{
    return std::any_of(m_clauses.begin(), m_clauses.end(),
                       [](const Clause& clause) { return std::holds_alternative<Group>(clause); });
}

// An unresolved name makes the answer false for every gid, and so do two clauses with different
// ids: with 20 and 30 named, neither passes.
bool CodeRequirement::isRequiredGroup(gid_t gid) const
{
    bool any = false;
    for (const auto& clause : m_clauses) {
        if (const auto* group = std::get_if<Group>(&clause)) {
            if (!group->gid || *group->gid != gid)
                return false;
            any = true;
        }
    }
    return any;
}

} // namespace tavelin
