#include "fakes/FakePrivilegedRunner.h"

#include <fstream>
#include <sstream>

namespace tavelin {

FakePrivilegedRunner::FakePrivilegedRunner(std::filesystem::path toolFolder)
    : m_tools(std::move(toolFolder))
{
    std::filesystem::create_directories(m_tools);
    for (const std::string tool : {"systemctl", "chown"}) {
        const auto path = m_tools / tool;
        // The shell joins the arguments with spaces, so chown called with a and b logs the line "a
        // b"; appending keeps earlier calls.
        std::ofstream(path) << "#!/bin/sh\necho \"$*\" >> '" << (m_tools / (tool + ".log")).string() << "'\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
}

Expected<void, std::string> FakePrivilegedRunner::run(const std::string& script)
{
    scripts.push_back(script);
    if (beforeRun)
        beforeRun();
    return runShellScript(script, false, m_tools.string());
}

std::vector<std::string> FakePrivilegedRunner::log(const std::string& tool) const
{
    // A tool that was never called has no log file, so nothing is read and the result is empty.
    std::ifstream file(m_tools / (tool + ".log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace tavelin
