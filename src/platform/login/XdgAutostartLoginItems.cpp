/*
 * Switches start at login on and off by writing or removing one desktop entry file. setEnabled
 * builds the text with desktopEntry, which relies on execArgument for quoting the program path,
 * and stores it at m_entryPath; isEnabled reads that file back and looks for a line that hides it.
 * The file itself is the only record of the setting, so no flag in memory can disagree with it.
 */
#include "platform/login/LoginItemService.h"

#include "core/TavelinIdentity.h"
#include "platform/files/FileIO.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>

namespace tavelin {

namespace {

// Autostart entries are a few hundred bytes; anything far larger is not ours to parse.
constexpr std::size_t maxEntryBytes = 64 * 1024;

// One Exec argument: quoted, with the characters the desktop-entry rules reserve inside quotes
// escaped, then the string-value escaping of backslashes, and "%" doubled so that it is never read
// as a field code.
std::optional<std::string> execArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        // A line break would end the Exec line and turn the rest of the path into a line of its
        // own.
        if (c == '\n' || c == '\r')
            return std::nullopt;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // This pass must follow the quoting, since it also doubles the backslashes added there: a$b
    // becomes a\$b and then a\\$b, and a single backslash in the path ends up as four.
    std::string value;
    for (const char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

bool hidesItself(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline removes only the line feed, so a file with CRLF endings would otherwise miss the
        // exact comparison below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "Hidden=true")
            return true;
    }
    return false;
}

} // namespace

// The entry path is built from m_folder because the parameter has been moved from by then; this
// needs m_folder declared before m_entryPath.
XdgAutostartLoginItems::XdgAutostartLoginItems(std::filesystem::path autostartFolder,
                                               std::string bundleIdentifier,
                                               std::filesystem::path executable)
    : m_folder(std::move(autostartFolder))
    , m_entryPath(m_folder / (bundleIdentifier + ".desktop"))
    , m_executable(std::move(executable))
{
}

std::optional<std::filesystem::path> XdgAutostartLoginItems::autostartFolderFrom(const char* xdgConfigHome, const char* home)
{
    // The one test covers null, empty and relative values; an empty string fails on its
    // terminating zero.
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::filesystem::path(xdgConfigHome) / "autostart";
    if (home && home[0] == '/')
        return std::filesystem::path(home) / ".config" / "autostart";
    return std::nullopt;
}

std::optional<std::string> XdgAutostartLoginItems::desktopEntry(const std::filesystem::path& executable)
{
    const auto exec = execArgument(executable.string());
    if (!exec)
        return std::nullopt;
    // No Hidden line is written, so an entry written here reads back as enabled.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tavelin\n"
           "Comment=Fan control and system monitor\n"
           "Exec=" + *exec + "\n"
           "Icon=" + std::string(TavelinIdentity::bundleID) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostartLoginItems::isEnabled() const
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link at this path counts as disabled even when
    // its target is a regular file.
    if (::lstat(m_entryPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto text = readFileBounded(m_entryPath, maxEntryBytes);
    return text && !hidesItself(*text);
}

Expected<void, std::string> XdgAutostartLoginItems::setEnabled(bool enabled)
{
    if (!enabled) {
        std::error_code error;
        // A file that is already gone is no error for remove, so switching off twice succeeds.
        std::filesystem::remove(m_entryPath, error);
        if (error)
            return makeUnexpected(error.message());
        return {};
    }
    // Built before the disk is touched: a path that cannot be written leaves no new folder behind.
    const auto entry = desktopEntry(m_executable);
    if (!entry)
        return makeUnexpected(std::string("The application's path cannot be started at login."));
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error)
        return makeUnexpected(error.message());
    // Replacing the whole file also drops a Hidden line left by the desktop, so switching on again
    // takes effect.
    if (auto written = writeFileAtomically(m_entryPath, *entry); !written)
        return makeUnexpected(written.error().message);
    return {};
}

} // namespace tavelin
