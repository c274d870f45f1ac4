#pragma once

#include <functional>

namespace tavelin {

class ProcessIconCache;

// What the windows ask of the application rather than of the controller. Any may be empty.
struct ShellActions
{
    std::function<void()> openSettings;
    std::function<void()> openMainWindow;
    std::function<void()> quit;
    // Finds the crash reports of the last week and shows them in the crash-report window.
    std::function<void()> sendCrashReport;
    // The application's icons of sampled processes, for the process rows; null: "terminal" for all.
    ProcessIconCache* processIcons = nullptr;
};

} // namespace tavelin
