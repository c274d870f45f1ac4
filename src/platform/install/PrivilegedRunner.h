#pragma once

#include <string>

#include "core/Expected.h"

namespace tavelin {

// Runs one shell script as root. Live: PkexecRunner; tests run the script against a folder.
class PrivilegedRunner
{
public:
    virtual ~PrivilegedRunner() = default;
    // The error is the text to show the user: the script's own message, or a fixed one.
    [[nodiscard]] virtual Expected<void, std::string> run(const std::string& script) = 0;
};

// `pkexec /bin/sh -c <script>`, which asks for an administrator's approval through polkit; run
// directly by /bin/sh when this process is already root. Blocks until the script ends. A failed
// or cancelled run reports the script's last line of error output, or "Installation failed.".
class PkexecRunner final : public PrivilegedRunner
{
public:
    [[nodiscard]] Expected<void, std::string> run(const std::string& script) override;
};

// Runs `/bin/sh -c script`, through pkexec or directly, with `extraPath` (when not empty) put in
// front of PATH, and waits for it. Shared by the live runner and the test runner.
[[nodiscard]] Expected<void, std::string> runShellScript(const std::string& script, bool throughPkexec,
                                                         const std::string& extraPath = {});

} // namespace tavelin
