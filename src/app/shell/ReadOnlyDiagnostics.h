#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppConfiguration.h"
#include "core/Expected.h"
#include "platform/files/FileError.h"
#include "platform/json/JsonFwd.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainQueue.h"

namespace tavelin {

// What the recorder reads on every line: the controller's counters and the application's windows.
// Live: the application (controller plus window list); tests: a fake.
class ReadOnlyDiagnosticsSource
{
public:
    struct Window
    {
        std::string id; // empty when the window has none
        bool miniaturized = false;
        bool occlusionVisible = false;
        bool visible = false;
        bool operator==(const Window&) const = default;
    };

    virtual ~ReadOnlyDiagnosticsSource() = default;
    // The controller's eleven counters, keyed by their names.
    virtual json::Json readOnlyDiagnosticCounts() const = 0;
    virtual bool appHidden() const = 0;
    // In window-list order.
    virtual std::vector<Window> windows() const = 0;
};

// For automated checks of builds that never talk to the helper: appends one JSON line of the
// controller's counters and the windows' states to a file, once at start and every 5 s on the main
// queue, keys sorted. A file it creates is private (0600); an existing one keeps its permissions and
// lines. A failed write silences it for the rest of the run. Main queue only; the source and the
// queue outlive it.
class ReadOnlyDiagnostics
{
public:
    static constexpr std::chrono::seconds interval {5};
    static constexpr const char* environmentVariable = "TAVELIN_QA_METRICS";

    // A running recorder when the channel is development or test, the channel keeps away from the
    // helper, and `metricsPath` (the value of TAVELIN_QA_METRICS) is a non-empty path that can be
    // opened; otherwise none, silently.
    static std::unique_ptr<ReadOnlyDiagnostics> fromEnvironment(const ReadOnlyDiagnosticsSource& source,
                                                                const AppConfiguration& configuration,
                                                                MainQueue& queue,
                                                                const Clock& clock,
                                                                const std::optional<std::string>& metricsPath);
    // The same with the process environment's value.
    static std::unique_ptr<ReadOnlyDiagnostics> fromEnvironment(const ReadOnlyDiagnosticsSource& source,
                                                                const AppConfiguration& configuration,
                                                                MainQueue& queue,
                                                                const Clock& clock);

    // Opens (creating when missing) the file, writes the first line and starts the timer.
    [[nodiscard]] static Expected<std::unique_ptr<ReadOnlyDiagnostics>, FileError>
    start(const std::filesystem::path& path,
          const ReadOnlyDiagnosticsSource& source,
          const AppConfiguration& configuration,
          MainQueue& queue,
          const Clock& clock);

    ~ReadOnlyDiagnostics();
    ReadOnlyDiagnostics(const ReadOnlyDiagnostics&) = delete;
    ReadOnlyDiagnostics& operator=(const ReadOnlyDiagnostics&) = delete;

    // Cancels the timer and closes the file; harmless when repeated.
    void stop();
    bool running() const { return m_fd >= 0; }

private:
    ReadOnlyDiagnostics(int fd,
                        const ReadOnlyDiagnosticsSource& source,
                        bool helperTransportEnabled,
                        MainQueue& queue,
                        const Clock& clock);
    void record();

    int m_fd;
    const ReadOnlyDiagnosticsSource& m_source;
    bool m_helperTransportEnabled;
    MainQueue& m_queue;
    const Clock& m_clock;
    std::optional<TimerId> m_timer;
};

} // namespace tavelin
