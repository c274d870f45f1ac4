#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/identity/CodeIdentity.h"

namespace tavelin {

// The texts that install the helper as a system service: requirement strings, the service unit
// and the root shell scripts. Pure functions, so every byte the root step will run can be checked
// without running it.
namespace ServiceInstall {

// A single-quoted shell word: every ' inside becomes '\'' so the shell reads v back unchanged.
std::string shellQuote(std::string_view value);

// A string of the requirement language: between double quotes, with \ and " escaped, so no
// identifier can close the string and add clauses of its own.
std::string requirementString(std::string_view value);

// Reverse-DNS: two or more dot-separated labels of ASCII letters, digits, '-' and '_', each
// non-empty and starting with a letter or digit; at most 255 bytes.
bool isReverseDNS(std::string_view identifier);

// Exactly ten characters, each A-Z or 0-9.
bool isValidTeamIdentifier(std::string_view team);

// What an executable's own identity lets a peer require of it: identifier, team anchor and team
// when team-signed, otherwise the exact file hash.
std::string designatedRequirement(const CodeIdentity& identity);

// `identifier "<bundle id>" and (<designated requirement>) and group "<group>"`: the installed
// application runs setgid to `group`, and a root helper trusts an ordinary user's client only
// with that group.
std::string clientRequirement(std::string_view bundleIdentifier,
                              std::string_view designatedRequirement,
                              std::string_view group);

// What the carried helper must satisfy: its identifier, and outside the local channel the team's
// anchor key and team identifier as well. None when the team identifier or anchor key is unusable.
std::optional<std::string> embeddedHelperRequirement(std::string_view label, bool localChannel,
                                                     const std::optional<std::string>& teamIdentifier,
                                                     const std::optional<std::string>& anchorPublicKeyHex);

// One argument of an ExecStart= line: double-quoted, with \ " % $ escaped so systemd hands the
// program exactly `value`. Control characters cannot be written to a unit line: none.
std::optional<std::string> systemdArgument(std::string_view value);

// The unit for a daemon that starts at boot ("run at load") and is restarted whenever it exits
// ("keep alive"), sandboxed to what the helper needs (its capabilities, Unix and netlink sockets,
// writes to /run and its state folder only). None when an argument cannot be written.
std::optional<std::string> systemdUnit(std::string_view label, const std::vector<std::string>& programArguments);

// The paths one installation touches; every one is replaceable so tests install into a folder.
struct Paths
{
    std::string installedHelper;
    std::string unitFile;
    std::string socket;
};

// The root step that puts a verified helper and unit in place, under umask 077: stop any running
// instance, copy both (each only when it is a regular file, not a link, of a bounded size, read
// without following links), check both copies against the digests of what was verified (the
// source folder is the user's and may change between the check and the copy), only then set owner
// and mode and move them into place, then enable and start the service. Each step runs only when
// the one before succeeded; on any failure the copies are removed and the unit that was running
// before is started again.
std::string installScript(std::string_view label, const Paths& paths, std::string_view helperSource,
                          std::string_view helperSha256, std::string_view unitSource, std::string_view unitSha256);

// Stops and disables the service, then removes the unit, the program, the socket and its control
// marker, whether or not the service was loaded.
std::string uninstallScript(std::string_view label, const Paths& paths);

} // namespace ServiceInstall

} // namespace tavelin
