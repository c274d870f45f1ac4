#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/CrashReport.h"
#include "core/Expected.h"
#include "platform/http/HttpClient.h"
#include "platform/settings/PreferencesStore.h"
#include "platform/url/Url.h"

namespace tavelin {

// Sending, saving and offering crash reports: the logic behind the crash-report window.
namespace CrashReportUpload {

inline constexpr std::size_t maxNoteCharacters = 2000;
inline constexpr std::chrono::seconds timeout {30};

enum class UploadError
{
    encoding,          // the document could not be written; nothing was sent
    transport,         // no network, time-out, refused connection
    badServerResponse, // any answer but 200, other 2xx included
};

// The note as sent: trimmed of white space and line breaks, then cut to 2000 user-perceived
// characters.
std::string noteForUpload(std::string_view note);
// The compact JSON document of one report (all members strings).
[[nodiscard]] Expected<std::string, UploadError> document(const CrashReport& report,
                                                          std::string_view note,
                                                          const std::string& product);
// The service address plus "/v1/crash-reports", joined with one slash (before any query).
std::optional<Url> endpoint(const Url& service);

// POSTs one report; the completion runs on the main queue, without value when status 200 came back.
void send(const CrashReport& report,
          std::string_view note,
          const std::string& product,
          const Url& service,
          HttpClient& http,
          std::function<void(Expected<void, UploadError>)> completion);

// The saved file: "Note: " + the note as typed + two line breaks when there is a note, then every
// summary, separated by an empty line.
std::string savedText(std::string_view note, const std::vector<CrashReport>& reports);
// The window's report text: per report "<process> · <date>", a line break and the summary;
// reports separated by an empty line.
std::string shownText(const std::vector<CrashReport>& reports, const std::function<std::string(WallTime)>& formatDate);

// The reports to offer after launch: those since "crash.lastOffered" (else the last 7 days), at
// most 5, newest first. Moves "crash.lastOffered" to `now` whatever was found, and logs the count
// when there is one.
inline constexpr const char* lastOfferedKey = "crash.lastOffered";
std::vector<CrashReport> newReportsToOffer(PreferencesStore& defaults,
                                           WallTime now,
                                           const std::vector<std::filesystem::path>& folders,
                                           const std::optional<std::string>& bundleID,
                                           const std::string& home);

} // namespace CrashReportUpload

// Sends a window's reports one after another, from the first, and tracks the window's send state.
// Main queue only; the HTTP client outlives it.
class CrashReportSender
{
public:
    enum class SendState
    {
        idle,
        sending,
        sent,
        failed,
    };

    CrashReportSender(std::vector<CrashReport> reports, HttpClient& http);
    ~CrashReportSender();

    // Reads the note anew before each report. A failure stops at that report; a later send starts
    // over from the first. Ignored while sending and once everything was sent.
    void send(std::function<std::string()> currentNote, std::string product, Url service);
    SendState state() const { return m_state; }
    const std::vector<CrashReport>& reports() const { return m_reports; }
    void setOnStateChanged(std::function<void(SendState)> observer) { m_onStateChanged = std::move(observer); }

private:
    void sendFrom(std::size_t index);
    void setState(SendState state);

    std::vector<CrashReport> m_reports;
    HttpClient& m_http;
    SendState m_state = SendState::idle;
    std::function<void(SendState)> m_onStateChanged;
    std::function<std::string()> m_currentNote;
    std::string m_product;
    std::optional<Url> m_service;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavelin
