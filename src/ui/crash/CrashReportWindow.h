#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "app/model/AppConfiguration.h"
#include "app/shell/CrashReport.h"
#include "platform/runtime/Clock.h"
#include "ui/crash/CrashReportView.h"

namespace tavelin {

class HttpClient;
class PreferencesStore;

// Owns the crash-report window: the offer shortly after launch and the window itself, one at a
// time. Made once by the application; the HTTP client outlives it. Qt main thread only.
class CrashReportWindow
{
public:
    struct Sources
    {
        std::vector<std::filesystem::path> folders; // CrashReport::directories(), live
        std::optional<std::string> bundleID;
        std::string home;
    };

    CrashReportWindow(HttpClient& http, const AppConfiguration& configuration, Sources sources);
    ~CrashReportWindow();

    // Shows the reports that appeared since the last offer (at most 5), if any; always moves the
    // stored offer date to `now`.
    void offerNewReports(PreferencesStore& defaults, WallTime now);
    // Shows the reports in a new window, closing an earlier one; an empty list does nothing.
    void show(std::vector<CrashReport> reports);
    // Shows the reports of the `period` before `now` (at most 5, newest first); when there are
    // none nothing opens.
    void showRecentReports(WallTime now, std::chrono::seconds period);

    // What the safe-mode notice offers: the reports of the last week.
    static constexpr std::chrono::seconds safeModePeriod {604800};
    static constexpr std::size_t reportLimit = 5;

    // The window currently or last shown.
    QDialog* window() const { return m_window; }
    // Tests replace the save panel.
    void setChooseSaveLocation(std::function<std::optional<std::filesystem::path>()> choose);

private:
    HttpClient& m_http;
    CrashReportView::Settings m_settings;
    Sources m_sources;
    QPointer<QDialog> m_window;
    std::vector<QPointer<QDialog>> m_closed;
};

} // namespace tavelin
