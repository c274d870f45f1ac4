#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/install/PrivilegedRunner.h"

namespace tavelin {

// Runs the real script with /bin/sh as this user, with `systemctl` and `chown` replaced by
// stand-ins that log their arguments (one line per call, to "systemctl.log" and "chown.log" in
// `toolFolder`), so an install can be checked against a temporary root. `beforeRun` runs first:
// the moment another user could change the files the script is about to copy.
class FakePrivilegedRunner final : public PrivilegedRunner
{
public:
    explicit FakePrivilegedRunner(std::filesystem::path toolFolder);

    Expected<void, std::string> run(const std::string& script) override;
    std::vector<std::string> log(const std::string& tool) const;

    std::function<void()> beforeRun;
    std::vector<std::string> scripts;

private:
    std::filesystem::path m_tools;
};

} // namespace tavelin
