#include "platform/install/ServiceInstall.h"

#include "platform/encoding/Hex.h"

#include <algorithm>
#include <filesystem>

namespace tavelin::ServiceInstall {

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHex64(std::string_view text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return hexDigitValue(c) >= 0; });
}

std::string parentOf(std::string_view path)
{
    return std::filesystem::path(path).parent_path().string();
}

// A shell test that holds only when the file's SHA-256 is `sha256`; installScript removes the
// refused copies so nothing unverified stays where a root program could start it.
std::string digestCheck(const std::string& file, std::string_view sha256)
{
    return "[ \"$(sha256sum < " + shellQuote(file) + ")\" = " + shellQuote(std::string(sha256) + "  -") + " ]";
}

} // namespace

std::string shellQuote(std::string_view value)
{
    std::string quoted = "'";
    for (const char c : value) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string requirementString(std::string_view value)
{
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool isReverseDNS(std::string_view identifier)
{
    if (identifier.empty() || identifier.size() > 255)
        return false;
    int labels = 0;
    std::size_t start = 0;
    while (start <= identifier.size()) {
        const std::size_t dot = identifier.find('.', start);
        const std::string_view label = identifier.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || !isAsciiAlnum(label.front()))
            return false;
        for (const char c : label) {
            if (!isAsciiAlnum(c) && c != '-' && c != '_')
                return false;
        }
        ++labels;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return labels >= 2;
}

bool isValidTeamIdentifier(std::string_view team)
{
    if (team.size() != 10)
        return false;
    for (const char c : team) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string designatedRequirement(const CodeIdentity& identity)
{
    if (identity.team) {
        return "identifier " + requirementString(identity.identifier) + " and anchor H\"" + identity.team->publicKeyHex
            + "\" and certificate leaf[subject.OU] = " + requirementString(identity.team->teamIdentifier);
    }
    return "cdhash H\"" + identity.cdhash + "\"";
}

std::string clientRequirement(std::string_view bundleIdentifier,
                              std::string_view designatedRequirement,
                              std::string_view group)
{
    return "identifier " + requirementString(bundleIdentifier) + " and (" + std::string(designatedRequirement)
        + ") and group " + requirementString(group);
}

std::optional<std::string> embeddedHelperRequirement(std::string_view label, bool localChannel,
                                                     const std::optional<std::string>& teamIdentifier,
                                                     const std::optional<std::string>& anchorPublicKeyHex)
{
    std::string requirement = "identifier " + requirementString(label);
    if (localChannel)
        return requirement;
    if (!teamIdentifier || !isValidTeamIdentifier(*teamIdentifier) || !anchorPublicKeyHex
        || !isHex64(*anchorPublicKeyHex))
        return std::nullopt;
    // The anchor is the key that signed this application: a helper counts only when the same team
    // key signed it, not merely when it names the same team.
    return requirement + " and anchor H\"" + *anchorPublicKeyHex + "\" and certificate leaf[subject.OU] = "
        + requirementString(*teamIdentifier);
}

std::optional<std::string> systemdArgument(std::string_view value)
{
    std::string quoted = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return std::nullopt;
        if (c == '\\' || c == '"')
            quoted += '\\';
        else if (c == '%')
            quoted += '%';
        else if (c == '$')
            quoted += '$';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::optional<std::string> systemdUnit(std::string_view label, const std::vector<std::string>& programArguments)
{
    if (programArguments.empty())
        return std::nullopt;
    std::string execStart;
    for (const auto& argument : programArguments) {
        const auto quoted = systemdArgument(argument);
        if (!quoted)
            return std::nullopt;
        if (!execStart.empty())
            execStart += ' ';
        execStart += *quoted;
    }
    if (!isReverseDNS(label))
        return std::nullopt;
    return "[Unit]\n"
           "Description="
        + std::string(label)
        + "\n"
          "\n"
          "[Service]\n"
          "Type=simple\n"
          "ExecStart="
        + execStart
        + "\n"
          "Restart=always\n"
          "RestartSec=1\n"
          "\n"
          "[Install]\n"
          "WantedBy=multi-user.target\n";
}

std::string installScript(std::string_view label, const Paths& paths, std::string_view helperSource,
                          std::string_view helperSha256, std::string_view unitSource, std::string_view unitSha256)
{
    const std::string service = shellQuote(std::string(label) + ".service");
    const std::string helper = shellQuote(paths.installedHelper);
    const std::string unit = shellQuote(paths.unitFile);
    // Copies land beside their final place under a temporary name and are checked there, in a
    // folder only root can write, then renamed over the old files: nothing the user can still
    // change is ever checked, and a refused copy never replaces a working helper.
    const std::string helperNew = paths.installedHelper + ".new";
    const std::string unitNew = paths.unitFile + ".new";
    const std::string qHelperNew = shellQuote(helperNew);
    const std::string qUnitNew = shellQuote(unitNew);
    return "systemctl stop " + service + " 2>/dev/null; mkdir -p " + shellQuote(parentOf(paths.installedHelper)) + " "
        + shellQuote(parentOf(paths.unitFile)) + " && cp " + shellQuote(helperSource) + " " + qHelperNew
        + " && chown root:root " + qHelperNew + " && chmod 755 " + qHelperNew + " && cp " + shellQuote(unitSource) + " "
        + qUnitNew + " && chown root:root " + qUnitNew + " && chmod 644 " + qUnitNew + " && { { "
        + digestCheck(helperNew, helperSha256) + " && " + digestCheck(unitNew, unitSha256) + "; } || { rm -f "
        + qHelperNew + " " + qUnitNew + "; echo " + shellQuote("The copied helper does not match the verified one.")
        + " >&2; false; }; } && mv -f " + qHelperNew + " " + helper + " && mv -f " + qUnitNew + " " + unit
        + " && systemctl daemon-reload && systemctl enable --now " + service;
}

std::string uninstallScript(std::string_view label, const Paths& paths)
{
    return "systemctl disable --now " + shellQuote(std::string(label) + ".service") + " 2>/dev/null; rm -f "
        + shellQuote(paths.unitFile) + " " + shellQuote(paths.installedHelper) + " " + shellQuote(paths.socket) + " "
        + shellQuote(paths.socket + ".control") + " && { systemctl daemon-reload 2>/dev/null || true; }";
}

} // namespace tavelin::ServiceInstall
