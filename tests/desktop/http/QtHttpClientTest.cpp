/*
 * Runs the HTTP client against a loopback server and checks which exchanges count as responses and
 * which as errors. Each test fills the server's answer table, sends a request and turns the Qt
 * event loop until the callback has run. The last test drives the crash report upload through the
 * same client and then inspects what the server recorded.
 */
#include "desktop/http/QtHttpClient.h"

#include "LoopbackHttpServer.h"
#include "app/shell/CrashReportUpload.h"
#include "desktop/TestApplication.h"
#include "platform/json/JsonCodec.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

class QtHttpClientTest : public ::testing::Test
{
protected:
    // Turns the asynchronous send() into a blocking call. It also checks that the callback doesn't
    // run before send() returns, and a wait that runs out fails the test and comes back as a
    // transport error instead of an empty optional.
    Expected<HttpResponse, HttpError> exchange(HttpRequest request)
    {
        std::optional<Expected<HttpResponse, HttpError>> result;
        client.send(std::move(request), [&](Expected<HttpResponse, HttpError> r) { result = std::move(r); });
        EXPECT_FALSE(result) << "never answered inside send()";
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        return result.value_or(makeUnexpected(HttpError {HttpErrorCode::transport, "no answer"}));
    }

    HttpRequest get(const std::string& path) const
    {
        HttpRequest request;
        request.url = *Url::parse(server.base() + path);
        return request;
    }

    LoopbackHttpServer server;
    QtHttpClient client;
};

TEST_F(QtHttpClientTest, ReturnsEveryStatusWithItsBody)
{
    server.answers["/ok"] = {200, "fine", {}};
    server.answers["/created"] = {201, "", {}};
    server.answers["/broken"] = {500, "oops", {}};
    EXPECT_EQ(exchange(get("/ok")), (HttpResponse {200, "fine"}));
    EXPECT_EQ(exchange(get("/created")), (HttpResponse {201, ""}));
    EXPECT_EQ(exchange(get("/broken")), (HttpResponse {500, "oops"}));
    // This path has no entry in the table, so the server's own 404 comes back as a normal
    // response, not as an error.
    EXPECT_EQ(exchange(get("/missing"))->status, 404);
}

TEST_F(QtHttpClientTest, RefusesCredentialsOversizedBodiesAndUnsafeRedirects)
{
    server.answers["/big"] = {200, QByteArray(5000, 'x'), {}};
    // Nothing needs to listen on port 1: the client has to turn down the target because of the
    // user name and password in it.
    server.answers["/to-credentials"] = {302, "", {{"Location", "http://me:pw@127.0.0.1:1/x"}}};
    server.answers["/to-ok"] = {302, "", {{"Location", "/ok"}}};
    server.answers["/ok"] = {200, "fine", {}};

    HttpRequest big = get("/big");
    // The limit is inclusive: a 5000-byte body fails against 4999 and passes against 5000.
    big.maxResponseBytes = 4999;
    EXPECT_EQ(exchange(big).error().code, HttpErrorCode::tooLarge);
    big.maxResponseBytes = 5000;
    EXPECT_EQ(exchange(big)->body.size(), 5000u);

    EXPECT_EQ(exchange(get("/to-credentials")).error().code, HttpErrorCode::insecureRedirect);
    EXPECT_EQ(exchange(get("/to-ok")), (HttpResponse {200, "fine"}));

    HttpRequest withCredentials;
    withCredentials.url = *Url::parse("http://me:pw@127.0.0.1:" + std::to_string(server.port()) + "/ok");
    EXPECT_EQ(exchange(withCredentials).error().code, HttpErrorCode::invalidRequest);
    // The URL points at the running server, so a request sent with these credentials would show up
    // in its records.
    const auto nothingSent = std::count_if(server.received.begin(), server.received.end(),
                                           [](const auto& r) { return r.headers.contains("authorization"); });
    EXPECT_EQ(nothingSent, 0);
}

TEST_F(QtHttpClientTest, RefusedConnectionIsATransportError)
{
    HttpRequest request;
    request.url = *Url::parse("http://127.0.0.1:1/none");
    EXPECT_EQ(exchange(request).error().code, HttpErrorCode::transport);
}

TEST_F(QtHttpClientTest, CrashReportUploadPostsJsonAndAcceptsOnly200)
{
    CrashReport report;
    report.appVersion = "1.2.0";
    report.summary = "{\"process\" : \"Corvane\"}";
    const Url service = *Url::parse(server.base() + "/crash");

    // 201 and 204 are successes in HTTP too, yet the upload must report them as failures.
    for (const int status : {200, 201, 204}) {
        SCOPED_TRACE(status);
        server.answers["/crash/v1/crash-reports"] = {status, "", {}};
        std::optional<Expected<void, CrashReportUpload::UploadError>> result;
        // The note has spaces around it to show that it is trimmed, and the service URL has a
        // path, "/crash", that must be kept in front of the upload's own.
        CrashReportUpload::send(report, " a note ", "tavelin", service, client, [&](auto r) { result = r; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(result->has_value(), status == 200);
    }
    // The last of the three posts; the status the server answered has no bearing on what was sent.
    const auto& posted = server.received.back();
    EXPECT_EQ(posted.method, "POST");
    EXPECT_EQ(posted.path, "/crash/v1/crash-reports");
    EXPECT_EQ(posted.headers.value("content-type"), "application/json");
    const auto body = json::parse(posted.body.toStdString());
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["note"], "a note");
    EXPECT_EQ((*body)["report"], report.summary);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
