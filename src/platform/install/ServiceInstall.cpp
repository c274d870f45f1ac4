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

// What the helper needs and no more. Capabilities: reading other users' processes in /proc
// (CAP_SYS_PTRACE), asking whether a client is alive through its pidfd (CAP_KILL), and opening
// their mapped files in map_files (CAP_CHECKPOINT_RESTORE; Linux 5.9 and later, which Debian 12
// has: earlier kernels want CAP_SYS_ADMIN there). Without any one of them every ordinary user's
// client is refused.
// Sockets: its own Unix socket and the kernel's socket diagnostics (netlink). Writes: the socket
// and its control marker in /run, crash reports in its state folder. Its mount namespace is then
// not the system's, which is why clients' namespaces are compared with PID 1's.
// The rest takes away what it never uses: devices (the SMC device is a Unix socket), the kernel's
// tunables, modules, log and clock, control groups, the host name, set-id files, real-time
// scheduling, IP traffic, /proc beyond the processes, and every system call outside what a service
// needs (those that change ids, privileges or resource limits included), which fail rather than
// end it. Not its network namespace: the server end of a Unix connection lives in the client's,
// and the socket diagnostics see only their own. Not ProtectProc=: it reads its clients' and PID
// 1's /proc folders, which would then be visible only as far as the ptrace capability reaches.
constexpr std::string_view helperSandbox = "NoNewPrivileges=yes\n"
                                           "CapabilityBoundingSet=CAP_SYS_PTRACE CAP_KILL CAP_CHECKPOINT_RESTORE\n"
                                           "RestrictAddressFamilies=AF_UNIX AF_NETLINK\n"
                                           "ProtectSystem=strict\n"
                                           "ReadWritePaths=/run\n"
                                           "StateDirectory=com.pellam.corvane.helper\n"
                                           "StateDirectoryMode=0700\n"
                                           "ProtectHome=yes\n"
                                           "PrivateTmp=yes\n"
                                           "PrivateDevices=yes\n"
                                           "PrivateMounts=yes\n"
                                           "ProtectKernelTunables=yes\n"
                                           "ProtectKernelModules=yes\n"
                                           "ProtectKernelLogs=yes\n"
                                           "ProtectControlGroups=yes\n"
                                           "ProtectClock=yes\n"
                                           "ProtectHostname=yes\n"
                                           "ProcSubset=pid\n"
                                           "RestrictNamespaces=yes\n"
                                           "RestrictSUIDSGID=yes\n"
                                           "RestrictRealtime=yes\n"
                                           "IPAddressDeny=any\n"
                                           "MemoryDenyWriteExecute=yes\n"
                                           "LockPersonality=yes\n"
                                           "SystemCallArchitectures=native\n"
                                           "SystemCallFilter=@system-service\n"
                                           "SystemCallFilter=~@privileged @resources\n"
                                           "SystemCallErrorNumber=EPERM\n"
                                           "UMask=0077\n";

// Service units are small text files.
constexpr std::size_t maxUnitBytes = 64 * 1024;

// Copies `source` to `target` only when it is a regular file reached without a symbolic link,
// without waiting on a FIFO and at most `limit` bytes long: the source folder is the user's, who
// may swap in a link to a device or to a file only root may read, or a FIFO that never ends.
std::string copyStep(std::string_view source, const std::string& target, std::size_t limit)
{
    const std::string from = shellQuote(source);
    const std::string to = shellQuote(target);
    return "rm -f " + to + " && [ -f " + from + " ] && [ ! -L " + from + " ] && dd if=" + from + " of=" + to
        + " iflag=nofollow,nonblock,count_bytes count=" + std::to_string(limit + 1)
        + " bs=65536 status=none 2>/dev/null && [ \"$(stat -c %s " + to + ")\" -le " + std::to_string(limit) + " ]";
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
        + std::string(helperSandbox) + "\n"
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
    // change is ever checked, and a refused copy never replaces a working helper. They stay
    // root's own (umask 077) until they passed: what the user swapped in at the source may be a
    // file only root may read.
    const std::string qHelperNew = shellQuote(paths.installedHelper + ".new");
    const std::string qUnitNew = shellQuote(paths.unitFile + ".new");
    const std::string copied = copyStep(helperSource, paths.installedHelper + ".new", maxExecutableBytes) + " && "
        + copyStep(unitSource, paths.unitFile + ".new", maxUnitBytes);
    const std::string verified = digestCheck(paths.installedHelper + ".new", helperSha256) + " && "
        + digestCheck(paths.unitFile + ".new", unitSha256);
    const std::string placed = "chown root:root " + qHelperNew + " && chown root:root " + qUnitNew + " && chmod 755 "
        + qHelperNew + " && chmod 644 " + qUnitNew + " && mv -f " + qHelperNew + " " + helper + " && mv -f " + qUnitNew
        + " " + unit + " && systemctl daemon-reload && systemctl enable --now " + service;
    // Any failure leaves no copy behind and starts again whatever unit was running before.
    return "umask 077; systemctl stop " + service + " 2>/dev/null; { if mkdir -p "
        + shellQuote(parentOf(paths.installedHelper)) + " " + shellQuote(parentOf(paths.unitFile)) + " && " + copied
        + "; then if " + verified + "; then " + placed + "; else echo "
        + shellQuote("The copied helper does not match the verified one.") + " >&2; false; fi; else echo "
        + shellQuote("The helper or its unit is not a regular file of a usable size.") + " >&2; false; fi; } || { rm -f "
        + qHelperNew + " " + qUnitNew + "; systemctl start " + service + " 2>/dev/null; false; }";
}

std::string uninstallScript(std::string_view label, const Paths& paths)
{
    return "systemctl disable --now " + shellQuote(std::string(label) + ".service") + " 2>/dev/null; rm -f "
        + shellQuote(paths.unitFile) + " " + shellQuote(paths.installedHelper) + " " + shellQuote(paths.socket) + " "
        + shellQuote(paths.socket + ".control") + " && { systemctl daemon-reload 2>/dev/null || true; }";
}

} // namespace tavelin::ServiceInstall
