/*
 * Covers the way of crash reports from being offered to being uploaded, shown or saved as text.
 * The upload tests pair a fake HTTP client with a manually run main queue: a send is started, the
 * queue is drained, and then the results and the recorded requests are checked. The sender test
 * follows a batch of three reports through a failure and a full resend. The last test uses real
 * files and an in-memory preferences store, because the date of the previous offer has to carry
 * over from call to call.
 */
#include "app/shell/CrashReportUpload.h"

#include "fakes/FakeHttpClient.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"
#include "platform/json/JsonCodec.h"
#include "platform/settings/MemoryPreferencesStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using UploadError = CrashReportUpload::UploadError;
using SendState = CrashReportSender::SendState;

CrashReport report(const std::string& id)
{
    CrashReport r;
    r.id = id;
    r.process = "Corvane";
    r.appVersion = "1.2.0";
    r.appBuild = "120";
    r.osVersion = "Debian 12";
    r.model = "Mac15,3";
    // The id makes each summary distinct, so a request body can be traced to its report. The line
    // breaks and uneven spacing show that the summary is passed on as text and not formatted
    // again.
    r.summary = "{\n  \"process\" : \"Corvane\", \"id\": \"" + id + "\"\n}";
    return r;
}

const Url service = *Url::parse("https://crash.example.com/api");
const std::string endpointText = "https://crash.example.com/api/v1/crash-reports";

TEST(CrashReportUploadTest, DocumentCarriesTheFieldsAndTheTrimmedNote)
{
    const auto text = CrashReportUpload::document(report("a"), "  \n It froze \n ", "tavelin");
    ASSERT_TRUE(text);
    // The summary contains line breaks, but inside a JSON string they are escaped, so the document
    // still has no raw newline.
    EXPECT_EQ(text->find('\n'), std::string::npos) << "compact";
    const auto document = json::parse(*text);
    ASSERT_TRUE(document);
    EXPECT_EQ(*document, json::Json({{"product", "tavelin"},
                                     {"app_version", "1.2.0"},
                                     {"app_build", "120"},
                                     {"os_version", "Debian 12"},
                                     {"model", "Mac15,3"},
                                     {"note", "It froze"},
                                     {"report", report("a").summary}}));

    EXPECT_EQ(CrashReportUpload::noteForUpload("   \n"), "");
    // 2500 characters of two code points each: the first 2000 characters, not bytes or code points.
    std::string accented;
    for (int i = 0; i < 2500; ++i)
        accented += "e\u0301";
    // Each character is an "e" plus a combining accent, 1 + 2 = 3 bytes in UTF-8. Of 7500 bytes
    // the first 6000 are kept, and no accent is cut from its letter.
    EXPECT_EQ(CrashReportUpload::noteForUpload(accented), accented.substr(0, 2000 * 3));
}

TEST(CrashReportUploadTest, EndpointJoinsWithOneSlash)
{
    // The base URL may have a path, a path with a trailing slash, or no path; the result has a
    // single slash at the join in each case.
    EXPECT_EQ(CrashReportUpload::endpoint(service)->text, endpointText);
    EXPECT_EQ(CrashReportUpload::endpoint(*Url::parse("https://crash.example.com/api/"))->text, endpointText);
    EXPECT_EQ(CrashReportUpload::endpoint(*Url::parse("https://crash.example.com"))->text,
              "https://crash.example.com/v1/crash-reports");
}

TEST(CrashReportUploadTest, OnlyStatus200IsAccepted)
{
    ManualMainQueue queue;
    FakeHttpClient http(queue);
    const struct
    {
        std::optional<int> status; // none: transport error
        std::optional<UploadError> error;
    } cases[] = {{200, std::nullopt},
                 {201, UploadError::badServerResponse},
                 {204, UploadError::badServerResponse},
                 {500, UploadError::badServerResponse},
                 {std::nullopt, UploadError::transport}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.value_or(0));
        // Without this, the last row would still find the 500 answer of the row before it. An
        // address with no entry makes the fake client report a transport error.
        http.responses.clear();
        if (c.status)
            http.responses[endpointText] = HttpResponse {*c.status, ""};
        // The outer optional tells a callback that never ran from one that reported an error.
        std::optional<Expected<void, UploadError>> result;
        CrashReportUpload::send(report("a"), "note", "tavelin", service, http,
                                [&](Expected<void, UploadError> r) { result = r; });
        // The callback writes to a local of this loop pass, so it has to run before the pass ends.
        queue.runUntilIdle();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->has_value(), !c.error);
        if (c.error) {
            EXPECT_EQ(result->error(), *c.error);
        }
    }
    // Requests pile up over all rows. The last one belongs to the transport error, so the fake
    // client records a request even when it has no answer for it.
    const HttpRequest& sent = http.requests.back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.timeout, std::chrono::seconds(30));
    EXPECT_EQ(sent.headers, (std::vector<std::pair<std::string, std::string>> {{"Content-Type", "application/json"}}));
}

TEST(CrashReportSenderTest, StopsAtTheFirstFailureAndResendsFromTheFirst)
{
    ManualMainQueue queue;
    FakeHttpClient http(queue);
    CrashReportSender sender({report("a"), report("b"), report("c")}, http);
    std::vector<SendState> states;
    sender.setOnStateChanged([&](SendState state) { states.push_back(state); });
    std::string note = "first";
    int answered = 0;
    // The second upload fails (the service goes down as its note is read): the third is never sent.
    http.responses[endpointText] = HttpResponse {200, ""};
    // The note function is called once for each upload, so its second call falls in the second
    // report's turn. Switching the answer to 503 there lets report a succeed and makes b fail.
    auto failSecond = [&] {
        if (++answered == 2)
            http.responses[endpointText] = HttpResponse {503, ""};
    };
    sender.send([&] { failSecond(); return note; }, "tavelin", service);
    queue.runUntilIdle();
    EXPECT_EQ(sender.state(), SendState::failed);
    EXPECT_EQ(http.requests.size(), 2u);

    http.responses[endpointText] = HttpResponse {200, ""};
    note = "second";
    // The retry starts again at report a, though a was accepted before: 2 earlier requests plus 3
    // new ones make 5. Index 2 is therefore a again, and index 4 is c with the new note.
    sender.send([&] { return note; }, "tavelin", service);
    queue.runUntilIdle();
    EXPECT_EQ(sender.state(), SendState::sent);
    ASSERT_EQ(http.requests.size(), 5u);
    EXPECT_EQ((*json::parse(http.requests[2].body))["report"], report("a").summary);
    EXPECT_EQ((*json::parse(http.requests[4].body))["note"], "second");
    EXPECT_EQ(states, (std::vector<SendState> {SendState::sending, SendState::failed, SendState::sending, SendState::sent}));

    sender.send([&] { return note; }, "tavelin", service);
    EXPECT_EQ(http.requests.size(), 5u) << "sent is final";
}

TEST(CrashReportUploadTest, SavedTextKeepsTheNoteAsTyped)
{
    // A note of blanks is trimmed to nothing for an upload but written out here unchanged, after
    // "Note: " and followed by a blank line. An entirely empty note drops the heading as well.
    EXPECT_EQ(CrashReportUpload::savedText("   \n", {report("a")}), "Note:    \n\n\n" + report("a").summary);
    EXPECT_EQ(CrashReportUpload::savedText("", {report("a"), report("b")}),
              report("a").summary + "\n\n" + report("b").summary);
    // The caller supplies the date format, which keeps the expected text independent of locale and
    // time zone.
    EXPECT_EQ(CrashReportUpload::shownText({report("a")}, [](WallTime) { return "1/15/27, 8:00"; }),
              "Corvane \u00B7 1/15/27, 8:00\n" + report("a").summary);
}

TEST(CrashReportUploadTest, OffersReportsSinceTheLastOffer)
{
    TempFolder temp;
    auto writeReport = [&](const std::string& name, WallTime modified) {
        // The smallest text that counts as a report: a header with just a name, and an empty body.
        // It has no bundle ID, and the calls below pass std::nullopt for the expected one.
        const auto file = temp.write(name, R"({"name":"Corvane"})" "\n{}");
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count();
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    const WallTime now = wallTimeFromEpochSeconds(1'900'000'000);
    writeReport("Corvane-old.ips", now - std::chrono::hours(24 * 8));
    writeReport("Corvane-recent.ips", now - std::chrono::hours(24 * 6));
    MemoryPreferencesStore defaults;

    // No earlier offer is stored yet, so a limited look back applies: a report 6 days old is
    // offered and one 8 days old is not. The call itself stores now as the date of the offer.
    auto offered = CrashReportUpload::newReportsToOffer(defaults, now, {temp.path()}, std::nullopt, "/home/bob");
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].id, "Corvane-recent.ips");
    EXPECT_EQ(defaults.objectForKey("crash.lastOffered"), PreferenceValue(now));

    // A minute later nothing is new; the stored date still moves on.
    const WallTime later = now + std::chrono::minutes(1);
    EXPECT_TRUE(CrashReportUpload::newReportsToOffer(defaults, later, {temp.path()}, std::nullopt, "").empty());
    EXPECT_EQ(defaults.objectForKey("crash.lastOffered"), PreferenceValue(later));

    // The seven files are dated 1 to 7 seconds after the stored date, so all are new, but an offer
    // holds at most five, newest first. Their headers say Corvane while their names say
    // CorvaneHelper; the two need not agree.
    for (int i = 0; i < 7; ++i)
        writeReport("CorvaneHelper-" + std::to_string(i) + ".ips", later + std::chrono::seconds(i + 1));
    offered = CrashReportUpload::newReportsToOffer(defaults, later + std::chrono::minutes(1), {temp.path()},
                                                   std::nullopt, "");
    ASSERT_EQ(offered.size(), 5u);
    EXPECT_EQ(offered[0].id, "CorvaneHelper-6.ips");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
