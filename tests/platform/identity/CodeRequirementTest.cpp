/*
 * Runs requirement texts through CodeRequirement::parse and checks both the parse result and what
 * the parsed requirement then decides. A text becomes a list of clauses joined by "and", and
 * brackets only group them. Clauses about the file are judged by isSatisfiedBy against a
 * CodeIdentity. A group clause is judged apart, by isRequiredGroup against a numeric id, after
 * resolveGroups has turned names into numbers. The tests are tables of cases that share the
 * constants below.
 */
#include "platform/identity/CodeRequirement.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A hash must be exactly 64 hex digits to parse, so these constants repeat a letter from a to f;
// 40 digits, or 63 and a "g", are refused as syntax.
const std::string hashA(64, 'a');
const std::string hashB(64, 'b');
// Differs from both hashes, so an anchor clause compared with the file's hash by mistake would not
// match.
const std::string keyK(64, 'c');

TEST(CodeRequirementTest, ParsesTheSupportedSubsetAndRefusesTheRest)
{
    using E = CodeRequirement::ParseError;
    struct Case
    {
        std::string text;
        // Empty means the text must parse; otherwise parsing must fail with exactly this error.
        std::optional<E> error;
    };
    // The two errors are kept apart: a clause cut short, such as "identifier" with no value, is
    // syntax, while "or", "!" and an empty group are unsupported. Nesting has a limit: 16 brackets
    // around one clause parse, 17 give unsupported. Group number 4294967295 is refused although it
    // fits 32 bits, because as a gid_t it is -1, which calls such as setresgid read as "leave
    // unchanged".
    const Case cases[] = {
        {R"(identifier "com.pellam.corvane")", std::nullopt},
        {R"(identifier com.pellam.corvane)", std::nullopt},
        {R"(identifier = "com.pellam.corvane")", std::nullopt},
        {"cdhash H\"" + hashA + "\"", std::nullopt},
        {"cdhash H\"" + std::string(64, 'A') + "\"", std::nullopt},
        {R"(identifier "a" and cdhash H")" + hashA + R"(" and anchor H")" + keyK
             + R"(" and certificate leaf[subject.OU] = "TEAM1")",
         std::nullopt},
        {"", E::empty},
        {"  \n", E::empty},
        {R"(identifier)", E::syntax},
        {R"(identifier "")", E::syntax},
        {R"(identifier "open)", E::syntax},
        {R"(identifier "a" and)", E::syntax},
        {R"(identifier "a" "b")", E::unsupported},
        {"cdhash H\"" + std::string(40, 'a') + "\"", E::syntax},
        {"cdhash H\"" + std::string(63, 'a') + "g\"", E::syntax},
        {"cdhash \"" + hashA + "\"", E::syntax},
        {R"(identifier "a" or identifier "b")", E::unsupported},
        {R"(anchor apple generic)", E::unsupported},
        {R"(certificate leaf[subject.CN] = "x")", E::unsupported},
        {R"(! identifier "a")", E::unsupported},
        {R"((identifier "a"))", std::nullopt},
        // What the installer writes: the application's own requirement in a group.
        {R"(identifier "com.pellam.corvane" and (identifier "com.pellam.corvane" and anchor H")" + keyK
             + R"(" and certificate leaf[subject.OU] = "TEAM1"))",
         std::nullopt},
        {R"(((identifier "a") and (cdhash H")" + hashA + R"(")))", std::nullopt},
        {R"(identifier "a" and (identifier "b")", E::syntax},
        {R"x(identifier "a" and identifier "b"))x", E::syntax},
        {R"(identifier "a" and ())", E::unsupported},
        {R"(identifier "a" and (identifier "b" or identifier "c"))", E::unsupported},
        {R"(identifier "a" (identifier "b"))", E::unsupported},
        {std::string(17, '(') + R"(identifier "a")" + std::string(17, ')'), E::unsupported},
        {std::string(16, '(') + R"(identifier "a")" + std::string(16, ')'), std::nullopt},
        {R"(identifier "a"; rm -rf /)", E::syntax},
        {R"(identifier "a" and group "corvane")", std::nullopt},
        {R"(identifier "a" and group = corvane)", std::nullopt},
        {R"(identifier "a" and group 4242)", std::nullopt},
        {R"(identifier "a" and group)", E::syntax},
        {R"(identifier "a" and group "")", E::syntax},
        {R"(identifier "a" and group 4294967295)", E::syntax},
        {R"(identifier "a" and group 99999999999)", E::syntax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = CodeRequirement::parse(c.text);
        if (c.error)
            EXPECT_EQ(parsed.error(), *c.error);
        else
            EXPECT_TRUE(parsed.has_value());
    }
}

TEST(CodeRequirementTest, GroupsMeanTheSameAsTheirClauses)
{
    // Two levels of brackets flatten to the same three clauses, in the same order as the plain
    // text below.
    const auto grouped = CodeRequirement::parse(R"(identifier "a" and (cdhash H")" + hashA + R"(" and (identifier "b")))");
    const auto flat = CodeRequirement::parse(R"(identifier "a" and cdhash H")" + hashA + R"(" and identifier "b")");
    ASSERT_TRUE(grouped.has_value());
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(grouped->clauses(), flat->clauses());
}

TEST(CodeRequirementTest, EveryClauseMustHold)
{
    // With no signature, an anchor or certificate clause cannot hold, whatever value it names.
    const CodeIdentity unsigned_ {"com.pellam.corvane", hashA, std::nullopt};
    const CodeIdentity signed_ {"com.pellam.corvane", hashA, TeamSignature {"TEAM1", keyK, std::string(128, 'd')}};
    struct Case
    {
        std::string requirement;
        bool unsignedSatisfies;
        bool signedSatisfies;
    };
    // Identifiers match whole: neither a longer name ending in ".helper" nor one a letter short is
    // accepted. Hash digits match in either case, so 64 times "A" equals hashA. In the joined
    // cases one failing clause is enough to refuse, as with the right identifier and hashB.
    const Case cases[] = {
        {R"(identifier "com.pellam.corvane")", true, true},
        {R"(identifier "com.pellam.corvane.helper")", false, false},
        {R"(identifier "com.pellam.corvan")", false, false},
        {"cdhash H\"" + hashA + "\"", true, true},
        {"cdhash H\"" + std::string(64, 'A') + "\"", true, true},
        {"cdhash H\"" + hashB + "\"", false, false},
        {R"(identifier "com.pellam.corvane" and cdhash H")" + hashB + "\"", false, false},
        {"anchor H\"" + keyK + "\"", false, true},
        {"anchor H\"" + hashB + "\"", false, false},
        {R"(certificate leaf[subject.OU] = "TEAM1")", false, true},
        {R"(certificate leaf[subject.OU] = "TEAM2")", false, false},
        {R"(identifier "com.pellam.corvane" and anchor H")" + keyK + R"(" and certificate leaf[subject.OU] = TEAM1)",
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requirement);
        const auto requirement = CodeRequirement::parse(c.requirement);
        // Stops the whole test, not just this case, since the lines below dereference the result.
        ASSERT_TRUE(requirement.has_value());
        EXPECT_EQ(requirement->isSatisfiedBy(unsigned_), c.unsignedSatisfies);
        EXPECT_EQ(requirement->isSatisfiedBy(signed_), c.signedSatisfies);
    }
}

// The group clause is about the running process: its effective and saved group ids, by number or
// by a name looked up once. Clauses on the file do not look at it.
TEST(CodeRequirementTest, GroupClauseNamesOneGroup)
{
    const CodeIdentity identity {"com.pellam.corvane", hashA, std::nullopt};
    // Takes the place of the system's group database, so the outcome does not depend on which
    // groups the machine has.
    const auto lookup = [](const std::string& name) -> std::optional<gid_t> {
        if (name == "corvane")
            return 4242;
        return std::nullopt;
    };
    struct Case
    {
        std::string requirement;
        gid_t gid;
        bool required;
    };
    // A requirement without a group clause requires no group, so the last case gives false rather
    // than passing by default. A name the lookup does not know matches no id. Naming both 4242 and
    // 4243 also gives false for 4242, since one id cannot equal both.
    const Case cases[] = {
        {R"(identifier "com.pellam.corvane" and group 4242)", 4242, true},
        {R"(identifier "com.pellam.corvane" and group "corvane")", 4242, true},
        {R"(identifier "com.pellam.corvane" and group 4242)", 100, false},
        {R"(identifier "com.pellam.corvane" and group "unknown")", 4242, false},
        {R"(identifier "com.pellam.corvane" and group 4242 and group 4243)", 4242, false},
        {R"(identifier "com.pellam.corvane")", 4242, false},
    };
    for (const auto& c : cases) {
        // The id is part of the trace because the same text appears with 4242 and with 100.
        SCOPED_TRACE(c.requirement + " " + std::to_string(c.gid));
        auto requirement = CodeRequirement::parse(c.requirement);
        ASSERT_TRUE(requirement.has_value());
        // Has to come before isRequiredGroup: until then the clause for "corvane" holds a name,
        // with no number to compare.
        requirement->resolveGroups(lookup);
        // Holds in each case, even for id 100 against group 4242, so a caller that needs the group
        // enforced must ask isRequiredGroup as well.
        EXPECT_TRUE(requirement->isSatisfiedBy(identity));
        EXPECT_EQ(requirement->isRequiredGroup(c.gid), c.required);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
