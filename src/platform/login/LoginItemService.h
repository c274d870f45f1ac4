#pragma once

#include "core/Expected.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tavelin {

// Whether the application starts when the user logs in. Live: XdgAutostartLoginItems (a desktop
// entry in the user's autostart folder); tests: a fake. Main queue only. A failure carries the
// system's own description of what went wrong, for the user.
class LoginItemService
{
public:
    virtual ~LoginItemService() = default;
    // Read anew on every call: the user may change it outside the application.
    virtual bool isEnabled() const = 0;
    [[nodiscard]] virtual Expected<void, std::string> setEnabled(bool enabled) = 0;
};

// The desktop entry "<autostart folder>/<bundle identifier>.desktop" that starts `executable`.
// Enabled while the file exists as a regular file and does not hide itself ("Hidden=true", which
// desktops write when the user switches an entry off). Writing replaces the file atomically;
// switching off removes it.
class XdgAutostartLoginItems final : public LoginItemService
{
public:
    XdgAutostartLoginItems(std::filesystem::path autostartFolder, std::string bundleIdentifier, std::filesystem::path executable);

    // "$XDG_CONFIG_HOME/autostart" for an absolute XDG_CONFIG_HOME, else "<home>/.config/autostart"
    // for an absolute home; none otherwise.
    static std::optional<std::filesystem::path> autostartFolderFrom(const char* xdgConfigHome, const char* home);

    // The entry's text, or none when the path cannot be written as an Exec line (a line break).
    static std::optional<std::string> desktopEntry(const std::filesystem::path& executable);

    bool isEnabled() const override;
    [[nodiscard]] Expected<void, std::string> setEnabled(bool enabled) override;

    const std::filesystem::path& entryPath() const { return m_entryPath; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_entryPath;
    std::filesystem::path m_executable;
};

} // namespace tavelin
