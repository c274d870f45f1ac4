/*
 * Checks the text an installation hands to other interpreters: shell words, code requirements and
 * a systemd unit. Shell quoting is judged by what a real shell makes of it, and hostile
 * requirement values by what CodeRequirement::parse reads back; the rest is compared as text.
 * Malformed teams, keys and line breaks must give no result at all, not a repaired one. The tests
 * share only one constant and can run in any order.
 */
#include "platform/install/ServiceInstall.h"

#include "platform/identity/CodeRequirement.h"
#include "platform/install/PrivilegedRunner.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace ServiceInstall;

// Sixty-four hex digits, accepted both as a cdhash and as an anchor hash; "xyz" in its place is
// refused further down.
const std::string key(64, 'a');

TEST(ServiceInstallTest, ShellQuotingHandsTheShellEveryValueUnchanged)
{
    // Each value breaks a different naive quoting: a lone apostrophe ends a single-quoted word,
    // $HOME and the backticks would expand in double quotes, and an empty value must still be a
    // word.
    for (const std::string value : {"/tmp/it's here/helper", "'", "''a'", "$HOME `id` \\ \" ; rm -rf x", ""}) {
        SCOPED_TRACE(value);
        // The script fails with the value as its message, which shows what the shell made of it.
        const auto result = runShellScript("printf '%s\\n' " + shellQuote(value) + " >&2; exit 1", false);
        ASSERT_FALSE(result.has_value());
        // printf ends the value with a line break that the error no longer has. For the empty
        // value nothing is left to report, so the general message takes its place.
        EXPECT_EQ(result.error(), value.empty() ? "Installation failed." : value);
    }
}

TEST(ServiceInstallTest, RequirementsEscapeWhatTheyQuote)
{
    // An identifier that tries to close its string and add a clause stays one identifier.
    const std::string hostile = R"(com.x" and cdhash H")" + key + R"(" and identifier "y\)";
    // The identifier also ends in a backslash, which, left unescaped, would swallow the closing
    // quote.
    const auto text = clientRequirement(hostile, "cdhash H\"" + key + "\"", "corvane\" and identifier \"z");
    const auto parsed = CodeRequirement::parse(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    // One clause each for identifier, cdhash and group; a quote that got out would add more. The
    // count must hold before the clauses are indexed.
    ASSERT_EQ(parsed->clauses().size(), 3U);
    EXPECT_EQ(std::get<CodeRequirement::Identifier>(parsed->clauses()[0]).identifier, hostile);
    EXPECT_EQ(std::get<CodeRequirement::Group>(parsed->clauses()[2]).name, "corvane\" and identifier \"z");

    // The middle requirement is put in parentheses, so one that has several clauses of its own
    // stays a unit.
    EXPECT_EQ(clientRequirement("com.pellam.corvane", "cdhash H\"" + key + "\"", "corvane"),
              "identifier \"com.pellam.corvane\" and (cdhash H\"" + key + "\") and group \"corvane\"");
    const CodeIdentity signedApp {"com.pellam.corvane", key, TeamSignature {"ABCDE12345", key, std::string(128, 'b')}};
    // With a team signature the requirement names the anchor and the team, not the cdhash.
    EXPECT_EQ(designatedRequirement(signedApp), "identifier \"com.pellam.corvane\" and anchor H\"" + key
                                                    + "\" and certificate leaf[subject.OU] = \"ABCDE12345\"");
    EXPECT_TRUE(CodeRequirement::parse(clientRequirement("com.pellam.corvane", designatedRequirement(signedApp), "corvane")));
}

TEST(ServiceInstallTest, EmbeddedHelperRequirementPerChannelAndTeam)
{
    const std::string label = "com.pellam.corvane.helper";
    // With the flag true the identifier alone is enough; with false, team and key must both be
    // present and well formed.
    EXPECT_EQ(embeddedHelperRequirement(label, true, std::nullopt, std::nullopt), "identifier \"com.pellam.corvane.helper\"");
    EXPECT_EQ(embeddedHelperRequirement(label, false, "ABCDE12345", key),
              "identifier \"com.pellam.corvane.helper\" and anchor H\"" + key
                  + "\" and certificate leaf[subject.OU] = \"ABCDE12345\"");
    // A team is exactly ten ASCII capitals or digits. The last value has nine characters but ten
    // bytes in UTF-8, so a check of the length alone would let it through.
    const std::optional<std::string> refused[] = {std::nullopt, "", "ABCDE1234", "ABCDE123456", "abcde12345",
                                                  "ABCDE1234\"", "ABCDÉ1234"};
    for (const auto& team : refused) {
        SCOPED_TRACE(team.value_or("<none>"));
        EXPECT_FALSE(embeddedHelperRequirement(label, false, team, key));
    }
    EXPECT_FALSE(embeddedHelperRequirement(label, false, "ABCDE12345", std::nullopt));
    EXPECT_FALSE(embeddedHelperRequirement(label, false, "ABCDE12345", "xyz"));
}

TEST(ServiceInstallTest, ReverseDNSIdentifiers)
{
    for (const char* good : {"com.pellam.corvane", "com.pellam.corvane-beta", "org.x_y.a1", "a.b"})
        EXPECT_TRUE(isReverseDNS(good)) << good;
    // At least two non-empty parts are needed, and a hyphen may stand inside a part but not begin
    // it.
    for (const char* bad : {"", "corvane", "com..x", ".com.x", "com.x.", "com.x\"y", "com.x y", "com.-x", "com.é"})
        EXPECT_FALSE(isReverseDNS(bad)) << bad;
}

TEST(ServiceInstallTest, UnitRunsAtBootAndRestartsWithTheRequirementAsOneArgument)
{
    const auto unit = systemdUnit("com.pellam.corvane.helper",
                                  {"/usr/local/libexec/com.pellam.corvane.helper", R"(identifier "a\b" and 100% $HOME)"});
    ASSERT_TRUE(unit);
    // systemd expands % and $ even inside quotes, so both are doubled: 100% $HOME becomes 100%%
    // $$HOME. The line breaks around the searched text make it match a whole line.
    EXPECT_NE(unit->find("\nExecStart=\"/usr/local/libexec/com.pellam.corvane.helper\" "
                         R"("identifier \"a\\b\" and 100%% $$HOME")"
                         "\n"),
              std::string::npos)
        << *unit;
    EXPECT_NE(unit->find("\nRestart=always\n"), std::string::npos);
    EXPECT_NE(unit->find("\nWantedBy=multi-user.target\n"), std::string::npos);
    // Sandboxed to what the helper needs.
    for (const char* line : {"NoNewPrivileges=yes", "RestrictAddressFamilies=AF_UNIX AF_NETLINK", "ProtectSystem=strict",
                             "ReadWritePaths=/run", "ProtectHome=yes", "PrivateTmp=yes", "RestrictNamespaces=yes",
                             "MemoryDenyWriteExecute=yes", "LockPersonality=yes", "SystemCallArchitectures=native",
                             "UMask=0077", "CapabilityBoundingSet=CAP_SYS_PTRACE CAP_KILL CAP_CHECKPOINT_RESTORE",
                             "PrivateDevices=yes", "PrivateMounts=yes", "ProtectKernelTunables=yes",
                             "ProtectKernelModules=yes", "ProtectKernelLogs=yes", "ProtectControlGroups=yes",
                             "ProtectClock=yes", "ProtectHostname=yes", "ProcSubset=pid", "RestrictSUIDSGID=yes",
                             "RestrictRealtime=yes", "IPAddressDeny=any", "SystemCallFilter=@system-service",
                             "SystemCallFilter=~@privileged @resources", "SystemCallErrorNumber=EPERM"})
        EXPECT_NE(unit->find("\n" + std::string(line) + "\n"), std::string::npos) << line;
    // It reads other users' processes and checks connections whose server end is in the client's
    // network namespace.
    for (const char* setting : {"ProtectProc=", "PrivateNetwork=", "PrivateUsers="})
        EXPECT_EQ(unit->find(std::string("\n") + setting), std::string::npos) << setting;
    // A line break would end the ExecStart line and start a directive of the argument's choosing.
    EXPECT_FALSE(systemdUnit("com.pellam.corvane.helper", {"/x", "a\nExecStartPre=/bin/evil"}));
    // The label is held to the same rule, even when the arguments are harmless.
    EXPECT_FALSE(systemdUnit("bad\nlabel", {"/x"}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
