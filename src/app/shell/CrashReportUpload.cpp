/*
 * Builds the upload, saved and displayed forms of crash reports, posts them, and decides which
 * reports are new enough to offer. A report becomes a JSON document, then a POST request whose
 * answer is reduced to success or one error. The sender chains these requests: each successful
 * reply starts the next report, and the first failure ends the run. A shared flag owned by the
 * sender tells late replies whether it still exists.
 */
#include "app/shell/CrashReportUpload.h"

#include "app/automation/UserText.h"
#include "platform/Log.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

// Trimming comes first, so leading white space does not use up the character limit.
std::string CrashReportUpload::noteForUpload(std::string_view note)
{
    return characterPrefix(trimmedText(note), maxNoteCharacters);
}

Expected<std::string, CrashReportUpload::UploadError>
CrashReportUpload::document(const CrashReport& report, std::string_view note, const std::string& product)
{
    // The summary is itself JSON text but travels as a string, so a receiver has to parse it a
    // second time.
    const json::Json document = {{"product", product},
                                 {"app_version", report.appVersion},
                                 {"app_build", report.appBuild},
                                 {"os_version", report.osVersion},
                                 {"model", report.model},
                                 {"note", noteForUpload(note)},
                                 {"report", report.summary}};
    auto text = json::dump(document);
    if (!text)
        return makeUnexpected(UploadError::encoding);
    return *text;
}

// Service paths "/api" and "/api/" both lead to "/api/v1/crash-reports".
std::optional<Url> CrashReportUpload::endpoint(const Url& service)
{
    // One slash between the service's own path and ours.
    const bool endsInSlash = !service.path.empty() && service.path.back() == '/';
    return service.withPathSuffix(endsInSlash ? "v1/crash-reports" : "/v1/crash-reports");
}

void CrashReportUpload::send(const CrashReport& report,
                             std::string_view note,
                             const std::string& product,
                             const Url& service,
                             HttpClient& http,
                             std::function<void(Expected<void, UploadError>)> completion)
{
    auto body = document(report, note, product);
    const auto url = endpoint(service);
    // Failures before sending call the completion before this function returns, so callers must be
    // ready for it to run inside the call.
    if (!body || !url) {
        completion(makeUnexpected(UploadError::encoding));
        return;
    }
    // The request holds its own copies and the handler owns the completion, so `report` and
    // `service` need not outlive this call.
    HttpRequest request;
    request.method = "POST";
    request.url = *url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = std::move(*body);
    request.timeout = timeout;
    // Bounds the answer's size; only its status is looked at.
    request.maxResponseBytes = 64 * 1024;
    http.send(std::move(request), [completion = std::move(completion)](Expected<HttpResponse, HttpError> response) {
        if (!response)
            completion(makeUnexpected(UploadError::transport));
        else if (response->status != 200)
            completion(makeUnexpected(UploadError::badServerResponse));
        else
            completion({});
    });
}

// Note "hi" with summaries A and B gives "Note: hi", A and B, with an empty line between them.
// Separators go before every report but the first, so none trails at the end.
std::string CrashReportUpload::savedText(std::string_view note, const std::vector<CrashReport>& reports)
{
    std::string text;
    if (!note.empty())
        text = "Note: " + std::string(note) + "\n\n";
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i > 0)
            text += "\n\n";
        text += reports[i].summary;
    }
    return text;
}

std::string CrashReportUpload::shownText(const std::vector<CrashReport>& reports,
                                         const std::function<std::string(WallTime)>& formatDate)
{
    std::string text;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i > 0)
            text += "\n\n";
        text += reports[i].process + " \u00B7 " + formatDate(reports[i].date) + "\n" + reports[i].summary;
    }
    return text;
}

std::vector<CrashReport> CrashReportUpload::newReportsToOffer(PreferencesStore& defaults,
                                                              WallTime now,
                                                              const std::vector<std::filesystem::path>& folders,
                                                              const std::optional<std::string>& bundleID,
                                                              const std::string& home)
{
    // 604800 seconds are 7 days of 86400. This start applies when no date is stored or the stored
    // value has another type.
    WallTime since = now - std::chrono::seconds(604800);
    if (const auto stored = defaults.objectForKey(lastOfferedKey); stored && std::holds_alternative<WallTime>(*stored))
        since = std::get<WallTime>(*stored);
    auto reports = CrashReport::find(since, folders, bundleID, home, 5);
    // Written only after the old date was used for the search. The next call starts from `now`, so
    // reports dated up to then are not offered again, whether or not they were sent.
    defaults.set(std::optional<PreferenceValue>(std::in_place, std::in_place_type<WallTime>, now), lastOfferedKey);
    if (!reports.empty())
        Log::notice(LogCategory::lifecycle, "Found " + std::to_string(reports.size()) + " new crash report(s)");
    return reports;
}

CrashReportSender::CrashReportSender(std::vector<CrashReport> reports, HttpClient& http)
    : m_reports(std::move(reports))
    , m_http(http)
{
}

// Drops the only lasting owner of `m_alive`, which is how replies still under way learn that the
// sender is gone.
CrashReportSender::~CrashReportSender() = default;

void CrashReportSender::send(std::function<std::string()> currentNote, std::string product, Url service)
{
    // Only an idle or failed sender may start, so two chains never run at once.
    if (m_state == SendState::sending || m_state == SendState::sent)
        return;
    m_currentNote = std::move(currentNote);
    m_product = std::move(product);
    m_service = std::move(service);
    // Announced before the first request, because that request can fail at once and observers
    // should see sending before failed.
    setState(SendState::sending);
    sendFrom(0);
}

void CrashReportSender::sendFrom(std::size_t index)
{
    // Reached after the last success: two reports run through indexes 0, 1 and 2. An empty list
    // arrives here directly and counts as sent without a request.
    if (index == m_reports.size()) {
        Log::info(LogCategory::lifecycle, "Sent " + std::to_string(m_reports.size()) + " crash report(s)");
        setState(SendState::sent);
        return;
    }
    CrashReportUpload::send(m_reports[index], m_currentNote ? m_currentNote() : std::string(), m_product, *m_service,
                            m_http,
                            [this, index, alive = std::weak_ptr<bool>(m_alive)](
                                Expected<void, CrashReportUpload::UploadError> result) {
                                // Must come before any use of `this`, which may have been
                                // destroyed while the request was under way.
                                if (alive.expired())
                                    return;
                                if (result)
                                    sendFrom(index + 1);
                                else
                                    setState(SendState::failed);
                            });
}

void CrashReportSender::setState(SendState state)
{
    // Stored before the observer runs, so state() called from it already gives the new value.
    m_state = state;
    if (m_onStateChanged)
        m_onStateChanged(state);
}

} // namespace tavelin
