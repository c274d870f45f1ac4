#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"

namespace tavelin {

// A private X server for a test: Xvfb on a display number it finds free, made only once the server
// answers a connection there. display() is ":N", empty when it did not start; the server's
// messages go to `errorFile`.
class XvfbDisplay
{
public:
    explicit XvfbDisplay(const std::string& errorFile, const std::string& screen = "1280x800x24");

    bool started() const { return !m_display.empty(); }
    const std::string& display() const { return m_display; }

private:
    std::unique_ptr<ChildProcess> m_server;
    std::string m_display;
};

} // namespace tavelin
