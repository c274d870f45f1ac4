#pragma once

#include "core/Expected.h"
#include "platform/identity/CodeIdentity.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <string_view>
#include <variant>
#include <vector>

namespace tavelin {

// A code requirement: the stand-in for the Mac's requirement language, a small subset of it.
//   requirement := term { "and" term }
//   term        := "(" requirement ")" | clause
//   clause      := "identifier" [ "=" ] string
//                | "cdhash" [ "=" ] hash
//                | "anchor" [ "=" ] hash
//                | "certificate" "leaf" "[" "subject.OU" "]" "=" string
//                | "group" [ "=" ] string
//   string      := '"' text '"' (backslash escapes the next character) | a bare word of letters,
//                  digits, '.', '-' and '_'
//   hash        := 'H"' 64 hexadecimal digits '"'  (either case)
// identifier: the identity's identifier equals the string. cdhash: the executable's SHA-256 is
// the hash. anchor: the identity carries a valid team signature made with the Ed25519 public key
// given as the hash. certificate leaf[subject.OU]: the identity carries a valid team signature
// under this team identifier; on its own it pins no key, so pair it with anchor. group: a group
// name, or a decimal group id; it is about the running process, not its file (see
// isRequiredGroup): a client running as another, ordinary user is trusted only when the kernel
// started it setgid to that group, the group a setgid installation gives it, and it still holds it
// (checkProcessIntegrity and verifyPeerCodeIdentity say what that takes). A name is looked up once
// (resolveGroups); an unknown one is never satisfied. A group in
// parentheses is what the installer writes around the application's own requirement; with "and"
// as the only operator it flattens into the clause list. Anything else ("or", "not", other
// clauses, unbalanced parentheses) is refused at parse time, so an unsupported requirement never
// trusts more than it says.
class CodeRequirement
{
public:
    struct Identifier
    {
        std::string identifier;
        bool operator==(const Identifier&) const = default;
    };
    struct Cdhash
    {
        std::string hashHex;
        bool operator==(const Cdhash&) const = default;
    };
    struct Anchor
    {
        std::string publicKeyHex;
        bool operator==(const Anchor&) const = default;
    };
    struct TeamIdentifier
    {
        std::string teamIdentifier;
        bool operator==(const TeamIdentifier&) const = default;
    };
    struct Group
    {
        std::string name;         // as written, for a name
        std::optional<gid_t> gid; // as written, or once resolved
        bool operator==(const Group&) const = default;
    };
    using Clause = std::variant<Identifier, Cdhash, Anchor, TeamIdentifier, Group>;

    enum class ParseError
    {
        empty,
        syntax,
        unsupported,
    };

    [[nodiscard]] static Expected<CodeRequirement, ParseError> parse(std::string_view text);

    // `identity` must come from verifyCodeIdentity() (or the peer check built on it): clauses trust
    // its cdhash and team signature as checked.
    bool isSatisfiedBy(const CodeIdentity& identity) const;
    // Looks up every group clause given by name; a name the lookup does not know stays unresolved.
    void resolveGroups(const std::function<std::optional<gid_t>(const std::string&)>& lookup);
    bool namesGroup() const;
    // Whether `gid` is the group every group clause names; false when there is none.
    bool isRequiredGroup(gid_t gid) const;
    const std::vector<Clause>& clauses() const { return m_clauses; }

private:
    std::vector<Clause> m_clauses;
};

} // namespace tavelin
