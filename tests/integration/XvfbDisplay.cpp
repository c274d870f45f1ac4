#include "XvfbDisplay.h"

#include <chrono>

#include "fakes/XDisplay.h"

namespace tavelin {

namespace {

// Above the numbers a server started with -displayfd takes (it counts up from 0): such a server
// writes no lock file, so two of them starting together can take one number, the later replacing
// the earlier's socket file. A server given its number takes the number's lock file itself and
// ends at once when another holds it (a lock left by a server that was killed is taken over).
// Without -noreset the server resets when its last client leaves, the check that it answers among
// them, and refuses connections meanwhile.
constexpr int firstDisplay = 20;
constexpr int lastDisplay = 99;

} // namespace

XvfbDisplay::XvfbDisplay(const std::string& errorFile, const std::string& screen)
{
    for (int number = firstDisplay; number <= lastDisplay && m_display.empty(); ++number) {
        const std::string display = ":" + std::to_string(number);
        auto server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/Xvfb", display, "-nolisten", "tcp", "-noreset", "-ac", "-screen", "0", screen},
            std::map<std::string, std::string>{}, errorFile);
        // Answering counts only while this server runs: one that lost the number's lock ends at
        // once (given a moment to), and the answer came from the server holding it.
        if (waitForXDisplay(display, std::chrono::seconds(30)) && !server->wait(std::chrono::milliseconds(200))) {
            m_server = std::move(server);
            m_display = display;
        }
    }
}

} // namespace tavelin
