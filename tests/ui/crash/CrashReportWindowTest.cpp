/*
 * Drives the crash report window through its buttons, with HTTP answers held back until the test
 * runs the queue. Showing reports builds a dialog whose view goes from idle to sending and then to
 * sent or failed, and a failed send can be repeated. Without a service address the reports can
 * still be saved. Offering looks for report files in a folder and keeps its last time in the
 * preferences store between calls.
 */
#include "ui/crash/CrashReportWindow.h"

#include "desktop/TestApplication.h"
#include "fakes/FakeHttpClient.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"
#include "platform/settings/MemoryPreferencesStore.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using SendState = CrashReportSender::SendState;

CrashReport report(const std::string& id, const std::string& process = "Corvane")
{
    CrashReport r;
    r.id = id;
    r.process = process;
    r.date = wallTimeFromEpochSeconds(1'800'000'000);
    r.appVersion = "1.2.0";
    r.summary = "{\n  \"process\" : \"" + process + "\",\n  \"threads\" : []\n}";
    return r;
}

AppConfiguration configured(bool withService)
{
    AppConfiguration config;
    config.crashReportProductID = "tavelin";
    // Without the address the window leaves out its Send button; the product ID alone does not
    // bring it.
    if (withService)
        config.crashReportServiceURL = Url::parse("https://crash.example.com");
    return config;
}

class CrashReportWindowTest : public ::testing::Test
{
protected:
    // Looks the widget up anew on each call, because another show replaces the whole window. Gives
    // null before the first show and for an unknown name.
    template <class T>
    T* child(const char* name) const
    {
        return windows.window() ? windows.window()->findChild<T*>(name) : nullptr;
    }
    CrashReportView* view() const { return child<CrashReportView>("crashReportView"); }

    // The order matters: http is built on queue, and windows is built on http and the path of
    // temp.
    ManualMainQueue queue;
    FakeHttpClient http {queue};
    TempFolder temp;
    // The folder list holds just the temporary folder, so a test sees the reports it writes there
    // itself.
    CrashReportWindow windows {http, configured(true), {{temp.path()}, std::nullopt, "/home/bob"}};
};

TEST_F(CrashReportWindowTest, ShowsTheReportsAndSendsThemAll)
{
    windows.show({report("a"), report("b", "CorvaneHelper")});
    ASSERT_NE(windows.window(), nullptr);
    EXPECT_EQ(windows.window()->windowTitle(), "Tavelin Crash Report");
    EXPECT_TRUE(windows.window()->isVisible());
    EXPECT_EQ(child<QLabel>("crashTitle")->text(), "Tavelin quit unexpectedly");
    EXPECT_EQ(child<QToolButton>("crashDisclosure")->text(), "Show the report (2)");
    EXPECT_FALSE(child<QPlainTextEdit>("crashReportText")->isVisible());
    // The text is filled in while the disclosure is still closed, so it can be read without
    // opening it.
    const QString shown = child<QPlainTextEdit>("crashReportText")->toPlainText();
    EXPECT_TRUE(shown.startsWith("Corvane \u00B7 ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\n\nCorvaneHelper \u00B7 "));
    EXPECT_EQ(child<QPlainTextEdit>("crashNote")->placeholderText(), "What were you doing? (optional)");

    // Pictures are saved when the variable names a folder. The disclosure is closed again so that
    // the steps below start from the same state either way.
    if (const char* pictures = std::getenv("TAVELIN_TEST_PICTURES")) {
        child<QToolButton>("crashDisclosure")->setChecked(true);
        windows.window()->adjustSize();
        windows.window()->grab().save(QString(pictures) + "/crash-report-window.png");
        child<QToolButton>("crashDisclosure")->setChecked(false);
    }

    // 204 is a 2xx status, yet the window takes it as a failure; 200 is the answer that counts as
    // sent.
    http.responses["https://crash.example.com/v1/crash-reports"] = HttpResponse {204, ""};
    child<QPlainTextEdit>("crashNote")->setPlainText("Changing presets");
    child<QPushButton>("crashSend")->click();
    // The answer waits in the queue until runUntilIdle, which makes the sending state and the
    // disabled button observable.
    EXPECT_EQ(view()->state(), SendState::sending);
    EXPECT_FALSE(child<QPushButton>("crashSend")->isEnabled());
    queue.runUntilIdle();
    EXPECT_EQ(view()->state(), SendState::failed);
    EXPECT_EQ(child<QLabel>("crashStatus")->text(),
              "The report couldn't be sent. Save it and email it to support@pellam.com.");

    http.responses["https://crash.example.com/v1/crash-reports"] = HttpResponse {200, ""};
    // click does nothing on a disabled button, so reaching the sent state also shows that the
    // failure enabled Send again.
    child<QPushButton>("crashSend")->click();
    queue.runUntilIdle();
    EXPECT_EQ(view()->state(), SendState::sent);
    // The first round stopped after the failure of its first report and the second sent both: 1 +
    // 2 = 3.
    EXPECT_EQ(http.requests.size(), 3u);
    EXPECT_EQ(child<QLabel>("crashStatus")->text(), "Thank you. The report was sent.");
    EXPECT_FALSE(child<QPushButton>("crashSend")->isVisible());
    EXPECT_EQ(child<QPushButton>("crashDismiss")->text(), "Close");
    child<QPushButton>("crashDismiss")->click();
    EXPECT_FALSE(windows.window()->isVisible());
}

TEST_F(CrashReportWindowTest, WithoutAServiceOnlySaving)
{
    CrashReportWindow saveOnly(http, configured(false), {{temp.path()}, std::nullopt, ""});
    const auto target = temp / "saved.txt";
    // Takes the place of the file dialog, which would wait for a user. It returns target by copy,
    // so the path can be read back below.
    saveOnly.setChooseSaveLocation([&] { return std::optional(target); });
    saveOnly.show({report("a")});
    auto* window = saveOnly.window();
    EXPECT_EQ(window->findChild<QPushButton*>("crashSend"), nullptr);
    EXPECT_EQ(window->findChild<QPushButton*>("crashDismiss")->text(), "Don't Send");
    window->findChild<QPlainTextEdit*>("crashNote")->setPlainText("   \n");
    window->findChild<QPushButton*>("crashSave")->click();
    // A note of blanks is written as typed: the label and a space, the note's three spaces and
    // line break, then two more line breaks before the summary.
    EXPECT_EQ(TempFolder::read(target), "Note:    \n\n\n" + report("a").summary);
}

TEST_F(CrashReportWindowTest, ANewShowReplacesTheWindowWithAFreshOne)
{
    windows.show({report("a")});
    QDialog* first = windows.window();
    child<QPlainTextEdit>("crashNote")->setPlainText("typed");
    windows.show({});
    EXPECT_EQ(windows.window(), first) << "an empty list does nothing";
    windows.show({report("b")});
    // first is compared but not followed, since the replaced dialog may already be deleted.
    EXPECT_NE(windows.window(), first);
    // Neither the typed note nor the state of the earlier window carries over.
    EXPECT_EQ(child<QPlainTextEdit>("crashNote")->toPlainText(), "");
    EXPECT_EQ(view()->state(), SendState::idle);
}

TEST_F(CrashReportWindowTest, OfferShowsOnlyNewReports)
{
    MemoryPreferencesStore defaults;
    // The report file gets the real clock's modification time.
    const WallTime now = std::chrono::system_clock::now();
    // The folder is still empty, so no window appears, but the call already leaves its mark in the
    // store for the next one.
    windows.offerNewReports(defaults, now - std::chrono::minutes(1));
    EXPECT_EQ(windows.window(), nullptr);
    EXPECT_TRUE(defaults.objectForKey("crash.lastOffered").has_value());
    // The first line is a JSON header naming the process, the second the body. The file's time
    // falls between the two calls' times, with a minute to spare on each side, so it counts as
    // new.
    temp.write("Corvane-1.ips", "{\"name\":\"Corvane\"}\n{}");
    windows.offerNewReports(defaults, now + std::chrono::minutes(1));
    EXPECT_NE(windows.window(), nullptr);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
