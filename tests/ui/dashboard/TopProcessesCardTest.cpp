/*
 * Checks the process list on the dashboard card and in the sheet opened from the CPU load tile.
 * BoundCard wires a fixture controller, an icon cache and a pane together, and reading() pushes a
 * process list through them until the rows and their icons have settled. The tests then follow row
 * pointers from one reading to the next, because a process must keep its row widget while its
 * figures change. Icons come from a small source that knows a single application.
 */
#include "ui/dashboard/TopProcessesCard.h"

#include "desktop/ControllerBridge.h"
#include "desktop/ProcessIconCache.h"
#include "fakes/TestFixtureController.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/ProcessIconBadge.h"
#include "ui/common/ProcessRow.h"
#include "ui/common/ShellActions.h"
#include "ui/dashboard/DashboardBinding.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/dashboard/OverviewGrid.h"
#include "ui/detail/DetailBlocks.h"
#include "ui/detail/TileDetailView.h"

#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Pid 501 is an application with an icon; every other process has none.
class OneAppIconSource final : public ProcessIconSource
{
public:
    // Not one of the pids in busyMachine(), so none of the listed rows is this program itself.
    std::int32_t ownPid() const override { return 1; }
    QIcon ownIcon() override { return {}; }
    // The same two numbers as the last two fields of each sample in busyMachine(), so the source
    // and the samples agree on when a process started.
    std::optional<StartTime> startTime(std::int32_t) override { return StartTime {1700000000, 0}; }
    QIcon applicationIcon(std::int32_t pid) override
    {
        if (pid != 501)
            return {};
        // A pixmap has undefined content until it is filled; any plain colour makes a usable icon.
        QPixmap pixmap(32, 32);
        pixmap.fill(QColor(0x2f, 0x80, 0xed));
        return QIcon(pixmap);
    }
};

// Figures chosen for their edges: 250 percent, as load on several cores adds up past 100, a name
// too long for its row, a process at 0 percent, and 1048575, one less than 1024 × 1024. Tests
// refer to entries by position, so keep the order, with Xcode first and pid 505 last.
std::vector<ProcessSample> busyMachine()
{
    return {
        {501, "Xcode", 250, 3221225472, 1700000000, 0},
        {502, "A helper process with a name far too long to fit its row", 100, 734003200, 1700000000, 0},
        {503, "kernel_task", 23.4, 52428800, 1700000000, 0},
        {504, "WindowServer", 4.2, 268435456, 1700000000, 0},
        {505, "mds_stores", 0, 1048575, 1700000000, 0},
    };
}

// The icon source comes before the cache built on it, and both come before the pane. Members are
// destroyed in reverse, so the pane is gone before the cache it was given a pointer to.
struct BoundCard
{
    TestFixtureController fixture {true};
    OneAppIconSource source;
    ProcessIconCache icons {source};
    MemoryPreferencesStore views;
    std::optional<ControllerBridge> bridge;
    std::optional<DashboardPane> pane;
    TopProcessesCard* card = nullptr;

    BoundCard()
    {
        bridge.emplace(*fixture.controller, fixture.queue, fixture.queue.clock());
        pane.emplace();
        ShellActions actions;
        actions.processIcons = &icons;
        bindDashboard(*pane, *bridge, actions, views);
        card = pane->topProcessesCard();
        pane->resize(760, 900);
        pane->show();
        // Icons are only looked up for rows that are on screen, so the window has to be exposed
        // first. EXPECT is used because googletest's ASSERT macros return from the function, which
        // a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&*pane));
        fixture.controller->setLiveDisplay(1, true);
    }
    // Replaces the whole process list, so a process left out of the argument counts as gone.
    void reading(std::vector<ProcessSample> processes)
    {
        fixture.poller.reading.topProcesses = std::move(processes);
        fixture.nextReading();
        // New rows are shown on the next turn of the event loop; their icons' visibility reports
        // arrive on the controller's queue after that.
        for (int turn = 0; turn < 2; ++turn) {
            QTest::qWait(0);
            fixture.settle();
        }
    }
};

TEST(TopProcessesCardTest, RowsFollowReadingsInPlaceAndMeasuringStandsInForNone)
{
    BoundCard bound;
    bound.reading({});
    // Looked up once and used until the end of the test, so the label must be hidden and shown
    // again, not rebuilt.
    auto* measuring = bound.card->findChild<QLabel*>("processesMeasuring");
    EXPECT_TRUE(measuring->isVisible());
    EXPECT_EQ(measuring->text(), "Measuring process activity…");
    EXPECT_TRUE(bound.card->findChildren<ProcessRow*>().isEmpty());

    bound.reading(busyMachine());
    EXPECT_FALSE(measuring->isVisible());
    ASSERT_EQ(bound.card->findChildren<ProcessRow*>().size(), 5);
    ProcessRow* xcode = bound.card->row(501);
    ASSERT_TRUE(xcode);
    EXPECT_FALSE(xcode->isCompact());
    EXPECT_EQ(xcode->findChild<QLabel*>("processPercent")->text(), "250.0%");
    ASSERT_TRUE(xcode->iconBadge()) << "the window is on screen";
    EXPECT_TRUE(xcode->iconBadge()->showsApplicationIcon());
    EXPECT_EQ(bound.card->row(503)->iconBadge()->property("symbol").toString(), "terminal");
    writePictures(bound.card, "top-processes");

    auto next = busyMachine();
    // The swap moves Xcode to position 2, so the next line sets Xcode's figure to 80, and
    // pop_back() then drops pid 505. One reading thus brings a new order, a new value and a lost
    // process together.
    std::swap(next[0], next[2]);
    next[2].cpuPercent = 80;
    next.pop_back();
    bound.reading(next);
    EXPECT_EQ(bound.card->row(501), xcode) << "a process keeps its row";
    EXPECT_EQ(xcode->findChild<QLabel*>("processPercent")->text(), "80.0%");
    // Counts child widgets whether visible or not, so the lost row has to be gone from the card
    // and not merely hidden.
    EXPECT_EQ(bound.card->findChildren<ProcessRow*>().size(), 4);
    EXPECT_FALSE(bound.card->row(505)) << "a process gone loses its row";

    bound.reading({});
    EXPECT_TRUE(measuring->isVisible()) << "an empty sample measures again";
    EXPECT_TRUE(bound.card->findChildren<ProcessRow*>().isEmpty());
}

// The processor's sheet lists the same processes with the same icons, and keeps a row per process
// while its figures change (an icon found once is not looked up again on every reading).
TEST(TopProcessesCardTest, ProcessorSheetRowsShowApplicationIcons)
{
    BoundCard bound;
    bound.reading(busyMachine());
    StatTile* load = bound.pane->overviewGrid()->tile("cpuLoad");
    ASSERT_TRUE(load);
    QTest::mouseClick(load, Qt::LeftButton);
    // The sheet is a child of the tile that was clicked, so it is searched for there and not in
    // the pane.
    const auto popovers = load->findChildren<QWidget*>("tileDetailPopover");
    ASSERT_EQ(popovers.size(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popovers.front()));
    // Sent again now that the sheet is on screen: reading() also runs the event loop turns that
    // the new rows need to show and to get their icons.
    bound.reading(busyMachine());
    auto* list = popovers.front()->findChild<ProcessList*>();
    ASSERT_TRUE(list);
    ProcessRow* xcode = list->row(501);
    ASSERT_TRUE(xcode);
    ASSERT_TRUE(xcode->iconBadge());
    EXPECT_TRUE(xcode->iconBadge()->showsApplicationIcon());
    EXPECT_EQ(list->row(503)->iconBadge()->property("symbol").toString(), "terminal");

    auto next = busyMachine();
    // The order is unchanged this time, so position 0 is still Xcode.
    next[0].cpuPercent = 80;
    bound.reading(next);
    // The same pointer means that the row was updated in place, and its icon with it.
    EXPECT_EQ(list->row(501), xcode);
    EXPECT_EQ(xcode->findChild<QLabel*>("processPercent")->text(), "80.0%");
    popovers.front()->close();
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
