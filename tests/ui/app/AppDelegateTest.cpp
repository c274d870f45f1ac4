/*
 * Runs AppDelegate on a hand-advanced queue and checks what happens at launch, what waits, and
 * what is dropped when the delegate is gone. Launch calls the hooks for updates and diagnostics at
 * once and puts the crash report offer and the window pictures on the queue, where time moves only
 * through advanceBy. Hooks record into local variables that outlive the delegate, so a late call
 * would be seen.
 */
#include "ui/app/AppDelegate.h"

#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Stands in for the quit steps AppDelegate has to be given; the bodies are empty because these
// tests look at launch, not at quitting.
class NoQuitSteps final : public QuitSteps
{
public:
    void stopDiagnostics() override {}
    void releaseShortcuts() override {}
    void restoreAutomatic() override {}
    void flushStores(const std::shared_ptr<DispatchGroup>&) override {}
    void disconnectHelper() override {}
    void markCleanExit() override {}
};

TEST(AppDelegateTest, CrashReportOfferWaitsTwoSecondsOutsideTheTestChannel)
{
    for (const bool testChannel : {false, true}) {
        SCOPED_TRACE(testChannel);
        ManualMainQueue queue;
        NoQuitSteps steps;
        int offers = 0;
        LaunchHooks hooks;
        hooks.offerCrashReports = [&] { ++offers; };
        AppDelegate delegate(queue, steps, LaunchOptions {}, testChannel, [] { return QList<QWidget*> {}; }, hooks);
        delegate.applicationDidFinishLaunching();
        // 1999 ms and then 1 ms more put the offer at exactly 2000 ms.
        queue.advanceBy(std::chrono::milliseconds(1999));
        EXPECT_EQ(offers, 0);
        queue.advanceBy(std::chrono::milliseconds(1));
        EXPECT_EQ(offers, testChannel ? 0 : 1);
    }
}

TEST(AppDelegateTest, LaunchStepsRunInOrder)
{
    ManualMainQueue queue;
    NoQuitSteps steps;
    std::vector<std::string> calls;
    LaunchHooks hooks;
    hooks.startSoftwareUpdates = [&] { calls.push_back("updates"); };
    hooks.startDiagnostics = [&] {
        calls.push_back("diagnostics");
        // A null result is a valid answer from this hook; the delegate then has no diagnostics to
        // hand out.
        return std::unique_ptr<ReadOnlyDiagnostics>();
    };
    hooks.offerCrashReports = [&] { calls.push_back("crash reports"); };
    AppDelegate delegate(queue, steps, LaunchOptions {}, false, [] { return QList<QWidget*> {}; }, hooks);
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(calls, (std::vector<std::string> {"updates", "diagnostics"}));
    queue.advanceBy(AppDelegate::crashReportOfferDelay);
    EXPECT_EQ(calls, (std::vector<std::string> {"updates", "diagnostics", "crash reports"}));
    EXPECT_EQ(delegate.readOnlyDiagnostics(), nullptr);
    delegate.stopDiagnostics(); // nothing to stop: harmless

    {
        AppDelegate gone(queue, steps, LaunchOptions {}, false, [] { return QList<QWidget*> {}; }, hooks);
        gone.applicationDidFinishLaunching();
    }
    // The first delegate has already made its offer, so an entry after this point could come only
    // from the destroyed one, whose offer was still waiting.
    calls.clear();
    queue.advanceBy(AppDelegate::crashReportOfferDelay);
    EXPECT_EQ(calls, std::vector<std::string> {}) << "no offer once the application is gone";
}

TEST(AppDelegateTest, WindowPicturesAfterTheDelayNumberedByPosition)
{
    TempFolder folder;
    ManualMainQueue queue;
    NoQuitSteps steps;
    QLabel hidden("hidden");
    QLabel shown("Example Fan");
    shown.resize(200, 60);
    shown.show();
    LaunchOptions options;
    options.snapshotFolder = folder.path().string();
    options.snapshotDelay = std::chrono::milliseconds(500);
    AppDelegate delegate(queue, steps, options, true, [&] { return QList<QWidget*> {&hidden, &shown}; }, {});
    QSignalSpy written(&delegate, &AppDelegate::snapshotsWritten);
    delegate.applicationDidFinishLaunching();
    queue.advanceBy(std::chrono::milliseconds(499));
    EXPECT_EQ(written.count(), 0);
    queue.advanceBy(std::chrono::milliseconds(1));
    ASSERT_EQ(written.count(), 1);

    // The number is the place in the window list, not a count of pictures: the hidden label holds
    // 0, so the visible one is window-1.
    const QString picture = QString::fromStdString((folder.path() / "window-1.png").string());
    EXPECT_EQ(written.at(0).at(0).toStringList(), QStringList {picture}) << "the hidden window 0 is skipped";
    const QImage image(picture);
    EXPECT_EQ(image.size(), QSize(200, 60));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
