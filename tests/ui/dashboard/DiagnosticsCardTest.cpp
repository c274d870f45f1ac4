/*
 * Drives the diagnostics card as real widgets, first inside the sensors pane's popover and then on
 * its own. In the first test a controller on a hand-run queue feeds a bridge, the bridge feeds the
 * bound pane, and a click on the footer opens the popover that holds the card. A click on the
 * card's button starts the shutdown query, whose progress the test steps through by running that
 * queue. The second test skips the controller and renders a hand-built model straight into a card.
 */
#include "ui/dashboard/DiagnosticsCard.h"

#include "app/composition/ApplicationControllerFactory.h"
#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "fakes/FakeHelperTransport.h"
#include "fakes/ManualMainQueue.h"
#include "platform/calendar/Calendar.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/CapsuleButton.h"
#include "ui/dashboard/DiagnosticsBinding.h"
#include "ui/sensors/SensorsBinding.h"
#include "ui/sensors/SensorsPane.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// The fixture machine's controller with a shutdown-cause query over a log the test writes.
struct DiagnosedController
{
    // The queue comes first because the helper and the loader are built with it. Members are
    // destroyed in reverse order, so it also outlives both of them.
    ManualMainQueue queue;
    MemoryPreferencesStore defaults;
    MemoryPreferencesStore viewPreferences;
    FakeHelperTransport helper {queue};
    std::vector<ShutdownCauseClassifier::LogEntry> log;
    // The lambda reads `log` when the query runs, not when the fixture is built, so a test can
    // fill the log after construction. It captures `this`, which ties the loader to this very
    // object.
    ShutdownCauseLoader loader {queue, [this]() -> Expected<std::vector<ShutdownCauseClassifier::LogEntry>, std::string> {
                                    return log;
                                }};
    std::unique_ptr<FanController> controller;

    DiagnosedController()
    {
        // The controller works with the fixture's own stores, queue and clock and a UTC calendar,
        // so its results don't depend on the machine's settings or time zone.
        FanController::Dependencies dependencies {defaults, helper, queue, queue.clock(), *Calendar::inTimeZone("UTC")};
        dependencies.shutdownCauseLoader = &loader;
        FanController::Options options;
        options.initialReading = ApplicationControllerFactory::fixtureReading();
        controller = std::make_unique<FanController>(std::move(dependencies), options);
        // Runs whatever the controller queued while it was being built, so a test starts from a
        // settled state.
        queue.runUntilIdle();
    }
    ~DiagnosedController()
    {
        // The controller goes first, while the loader it was given a pointer to still exists.
        // Running the queue afterwards lets leftover work finish before the helper, the loader and
        // the log are destroyed.
        controller.reset();
        queue.runUntilIdle();
    }
};

// The space between the popover's lowest content and its foot beyond its padding: none, or the
// popover shows an empty band there.
int bandAtTheFoot(QWidget* popover)
{
    // Looks at visible descendants at any depth and maps each one's bottom edge into the popover's
    // coordinates. Hidden ones are skipped, since they take no room on screen. With a height of
    // 300, a bottom margin of 16 and the lowest edge at 284, the result is 0. The popover must
    // have a layout.
    int lowest = 0;
    for (QWidget* child : popover->findChildren<QWidget*>())
        if (child->isVisible())
            lowest = std::max(lowest, child->mapTo(popover, QPoint(0, child->height())).y());
    return popover->height() - popover->layout()->contentsMargins().bottom() - lowest;
}

TEST(DiagnosticsCardTest, TheFooterOpensTheEmbeddedCardWhichLoadsShutdownCausesOnRequest)
{
    DiagnosedController fixture;
    const WallTime now = fixture.queue.clock().wallNow();
    // One entry for each badge category, newest first. The oldest is 130 hours old, which is under
    // the seven days that the card's empty message speaks of.
    fixture.log = {{now - 26h, "Previous shutdown cause: 5"},
                   {now - 50h, "Previous shutdown cause: -3"},
                   {now - 75h, "Previous shutdown cause: 3"},
                   {now - 99h, "Previous shutdown cause: -128"},
                   {now - 130h, "Previous shutdown cause: 0"}};
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    SensorsPane pane;
    bindSensorsPane(pane, bridge, fixture.viewPreferences);
    pane.resize(360, 640);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    pane.findChild<QAbstractButton*>("healthFooter")->click();
    auto* popover = pane.findChild<QFrame*>("diagnosticsPopover");
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), 440);
    EXPECT_LE(bandAtTheFoot(popover), 1) << "the popover ends below its content";
    // The checks below go on using the first popover pointer, so a second click must not put a new
    // frame in its place.
    pane.findChild<QAbstractButton*>("healthFooter")->click();
    EXPECT_EQ(pane.findChildren<QFrame*>("diagnosticsPopover").size(), 1) << "one at a time";
    auto* card = popover->findChild<DiagnosticsCard*>();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isEmbedded());
    EXPECT_FALSE(card->findChild<QWidget*>("diagnosticsCardBackground")) << "the popover frames it";
    // The expected count comes from the controller's own report, so the test holds whichever
    // health items the fixture reading produces.
    EXPECT_EQ(card->findChildren<QWidget*>("healthItem").size(),
              static_cast<qsizetype>(fixture.controller->healthReport().items.size()));
    auto* button = card->findChild<QPushButton*>("shutdownButton");
    EXPECT_EQ(button->text(), "Check Logs");
    EXPECT_EQ(card->findChild<QLabel*>("shutdownMessage")->text(),
              "Inspect the system journal for recent shutdown and restart causes.");

    button->click();
    // This runs Qt's events only. The query waits on the fixture's manual queue, which is why the
    // loading state can be seen here before `runUntil` moves it on.
    QTest::qWait(0);
    EXPECT_EQ(button->text(), "Refresh");
    EXPECT_FALSE(button->isEnabled()) << "while the query runs";
    ASSERT_TRUE(fixture.queue.runUntil([&] {
        return std::holds_alternative<ShutdownCauseLoader::Loaded>(fixture.controller->shutdownCauseState());
    }));
    QTest::qWait(0);
    EXPECT_TRUE(button->isEnabled());
    const auto events = card->findChildren<QWidget*>("shutdownEvent");
    // Stops the test on a wrong count, because `events[1]` is read below.
    ASSERT_EQ(events.size(), 5);
    EXPECT_FALSE(card->findChild<QLabel*>("shutdownMessage")->isVisible());
    QStringList badges;
    for (auto* badge : card->findChildren<CapsuleButton*>("shutdownCategory"))
        badges << badge->text();
    // The badges follow the log's order: 5 is Normal, -3 Thermal, 3 Forced / Hard, -128 Other and
    // 0 Power / Battery.
    EXPECT_EQ(badges.join('|'), "Normal|Thermal|Forced / Hard|Other|Power / Battery");
    // As plain text, any markup in a summary is shown literally instead of being rendered.
    EXPECT_EQ(events[1]->findChild<QLabel*>("shutdownSummary")->textFormat(), Qt::PlainText);
    EXPECT_LE(bandAtTheFoot(popover), 1) << "grown with the list, still no band";
    writePictures(popover, "diagnostics-popover");
    popover->close();
}

TEST(DiagnosticsCardTest, OwnChromeWhenNotEmbeddedAndDatesInTheLocalesShortForms)
{
    DiagnosticsCard card(false);
    EXPECT_TRUE(card.findChild<QWidget*>("diagnosticsCardBackground"));
    // An empty health report still yields a badge, "No warnings", and the loader's failure text
    // reaches the label unchanged.
    DiagnosticsModel model = diagnosticsModel({}, ShutdownCauseLoader::Unavailable {"The log cannot be read."});
    card.render(model);
    EXPECT_EQ(card.findChild<QLabel*>("shutdownMessage")->text(), "The log cannot be read.");
    EXPECT_EQ(card.findChild<CapsuleButton*>("warningBadge")->text(), "No warnings");

    const QString date = shutdownDateText(WallTime {} + 490000h, QLocale(QLocale::English, QLocale::UnitedStates));
    // The pattern checks the shape and not the values, so the result doesn't hinge on the
    // machine's time zone. `\x{202F}` is the narrow no-break space that some locale data puts
    // before AM or PM, accepted here beside ordinary white space.
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2} \\d{1,2}, \\d{4}, \\d{1,2}:\\d{2}[\\s\\x{202F}][AP]M$").match(date).hasMatch())
        << date.toStdString();
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
