/*
 * Watches a label in real Qt windows and checks the visibility reports that follow from showing,
 * hiding, minimising, moving and deleting. Reports arrive through the Qt event loop, so the tests
 * wait for an expected sequence, except on deletion, where the last report must come at once.
 */
#include "desktop/WindowVisibilityObserver.h"

#include "desktop/QtMainQueue.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The live displays as the controller keeps them: identities reported visible.
struct LiveDisplays
{
    std::map<std::uintptr_t, bool> last;
    std::vector<bool> reports;
    void operator()(std::uintptr_t id, bool visible)
    {
        last[id] = visible;
        reports.push_back(visible);
    }
};

TEST(WindowVisibilityObserverTest, FollowsShowHideMinimiseAndRemoval)
{
    QtMainQueue queue;
    LiveDisplays displays;
    // Made on the heap so that the test can delete it and watch the removal; it owns the label.
    auto* window = new QWidget;
    window->resize(300, 200);
    auto* view = new QLabel("live", window);
    (new QVBoxLayout(window))->addWidget(view);
    reportsWindowVisibility(view, queue, [&](std::uintptr_t id, bool visible) { displays(id, visible); });

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The full sequence is compared, so an extra or repeated report fails too. It begins with
    // false because the view is first reported as not visible.
    EXPECT_TRUE(QTest::qWaitFor([&] { return displays.reports == (std::vector<bool> {false, true}); }, 2000)) << displays.reports.size();
    // The identity is the address of the view, not that of its window.
    EXPECT_EQ(displays.last.begin()->first, reinterpret_cast<std::uintptr_t>(view));

    window->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return displays.reports == (std::vector<bool> {false, true, false}); }, 2000)) << displays.reports.size();
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return displays.reports == (std::vector<bool> {false, true, false, true}); }, 2000)) << displays.reports.size();
    window->showMinimized();
    // From here only the latest report is compared, which leaves room for intermediate ones while
    // the window changes state.
    EXPECT_TRUE(QTest::qWaitFor([&] { return displays.reports.back() == false; }, 2000)) << displays.reports.size();
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return displays.reports.back() == true; }, 2000)) << displays.reports.size();

    const auto before = displays.reports.size();
    delete window; // the view goes with its window and says so once
    // Checked without running the event loop, so the report has to be made during the deletion
    // itself.
    ASSERT_EQ(displays.reports.size(), before + 1);
    EXPECT_FALSE(displays.reports.back());
    // Gives evaluations that were still pending time to show up, if any survived the view.
    QTest::qWait(400);
    EXPECT_EQ(displays.reports.size(), before + 1) << "nothing after removal";
}

TEST(WindowVisibilityObserverTest, FollowsTheViewIntoAnotherWindow)
{
    QtMainQueue queue;
    LiveDisplays displays;
    // Both windows are declared after the queue and the displays, so they are destroyed first and
    // a report made on the way still finds its target alive.
    QWidget first;
    QWidget second;
    auto* view = new QLabel("live", &first);
    reportsWindowVisibility(view, queue, [&](std::uintptr_t id, bool visible) { displays(id, visible); });
    first.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return displays.reports == (std::vector<bool> {false, true}); }, 2000)) << displays.reports.size();

    view->setParent(&second); // re-parented widgets start hidden
    view->show();
    // The view itself is shown, but its new window is not yet, so it must count as invisible.
    EXPECT_TRUE(QTest::qWaitFor([&] { return displays.reports == (std::vector<bool> {false, true, false}); }, 2000)) << displays.reports.size();
    second.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return displays.reports == (std::vector<bool> {false, true, false, true}); }, 2000)) << displays.reports.size();
    // Had the observer kept following the first window, hiding it would add a false report here.
    first.hide(); // the old window no longer matters
    QTest::qWait(400);
    EXPECT_EQ(displays.reports, (std::vector<bool> {false, true, false, true}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
