/*
 * Checks process rows in two steps: a model turns a sample into texts, tints and widths, and a
 * widget lays that model out in a full or a compact form. The widget test stacks rows of both
 * kinds and compares their columns after layout. Its rows share one icon cache, fed by a source
 * that has an icon for a single pid, so real icons and the fallback symbol appear side by side.
 */
#include "ui/common/ProcessRow.h"

#include "desktop/ProcessIconCache.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/ProcessIconBadge.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

ProcessSample process(std::int32_t pid, std::string name, double cpuPercent, std::uint64_t residentBytes = 0)
{
    // The start time is the same for every pid and equals the one PixmapIconSource reports, so
    // sample and source agree unless a test changes it.
    return {pid, std::move(name), cpuPercent, residentBytes, 1700000000, 250000};
}

TEST(ProcessRowModelTest, PercentBarAndMemoryByLayout)
{
    // Every ordered comparison with NaN is false, so neither a clamp nor the orange threshold can
    // be relied on to catch it; the last case fixes the result.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fill is the share of one core times 54, held between 3 and 54: 50% gives 27, 2% would
    // give 1.08 and is raised to 3, 250% is cut to 54. The tint goes by the number, not its text,
    // so 99.96 stays primary although it reads 100.0%.
    const struct
    {
        const char* name;
        double percent;
        bool compact;
        const char* text;
        double fill; // points of the 54-point bar; full layout only
        Tint tint;
    } cases[] = {
        {"beyond one core: full bar", 250, false, "250.0%", 54, Tint::orange},
        {"beyond one core, compact", 250, true, "250%", 0, Tint::orange},
        {"exactly one core", 100, false, "100.0%", 54, Tint::orange},
        {"reads 100.0 but is below", 99.96, false, "100.0%", 54 * 0.9996, Tint::primary},
        {"half", 50, false, "50.0%", 27, Tint::primary},
        {"idle: a sliver stays", 0, false, "0.0%", 3, Tint::primary},
        {"below the sliver", 2, false, "2.0%", 3, Tint::primary},
        {"compact rounds", 12.5, true, "12%", 0, Tint::primary},
        {"not a number draws no load", nan, false, "nan%", 3, Tint::primary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1610612736 bytes are 1.5 × 1024³, which gives the 1.5 GB expected in the full layout.
        const ProcessRowModel row = processRowModel(process(42, "kernel_task", c.percent, 1610612736), c.compact);
        EXPECT_EQ(row.percent, c.text);
        EXPECT_EQ(row.percentTint, c.tint);
        EXPECT_EQ(row.showsLoadBar, !c.compact);
        EXPECT_EQ(row.iconSize, c.compact ? 14 : 16);
        EXPECT_EQ(row.percentWidth, c.compact ? 38 : 54);
        if (c.compact) {
            EXPECT_EQ(row.memory, "") << "no memory in the compact layout";
        } else {
            // A tolerance, because a product such as 54 × 0.9996 has no exact binary value.
            EXPECT_NEAR(row.loadBarFill, c.fill, 1e-9);
            // Text and bar turn orange together, but below one full core the bar is accent where
            // the text is primary.
            EXPECT_EQ(row.loadTint, c.tint == Tint::orange ? Tint::orange : Tint::accent);
            EXPECT_EQ(row.memory, "1.5 GB");
        }
        // The start time belongs to the identity, so a pid that the system hands out again counts
        // as another process.
        EXPECT_EQ(row.identity, (ProcessIdentity {42, 1700000000, 250000}));
    }
}

// Gives pid 42 an application icon and any other pid a null one. The start time is constant, so a
// sample with a different one no longer matches what the source reports.
class PixmapIconSource final : public ProcessIconSource
{
public:
    std::int32_t ownPid() const override { return 1; }
    QIcon ownIcon() override { return {}; }
    std::optional<StartTime> startTime(std::int32_t) override { return StartTime {1700000000, 250000}; }
    QIcon applicationIcon(std::int32_t pid) override
    {
        if (pid != 42)
            return {};
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::darkCyan);
        return QIcon(pixmap);
    }
};

// Rows of both layouts in one column, as a card or the popover stacks them.
struct RowColumn
{
    PixmapIconSource source;
    ProcessIconCache icons {source};
    // Members are destroyed in reverse order: the window goes first and deletes its rows while the
    // cache they point to still exists.
    QWidget window;
    ProcessRow* full = new ProcessRow(false, &icons, nullptr, &window);
    ProcessRow* other = new ProcessRow(false, &icons, nullptr, &window);
    ProcessRow* compact = new ProcessRow(true, &icons, nullptr, &window);

    RowColumn()
    {
        auto* column = new QVBoxLayout(&window);
        for (QWidget* row : {static_cast<QWidget*>(full), static_cast<QWidget*>(other), static_cast<QWidget*>(compact)})
            column->addWidget(row);
        window.resize(360, 100);
    }
};

TEST(ProcessRowTest, LongNamesElideAndTheColumnsStayPut)
{
    RowColumn rows;
    rows.full->render(processRowModel(process(42, "Editor", 12.5, 200u << 20), false));
    // 3ull << 30 is 3221225472, too large for a signed 32-bit int, hence the unsigned 64-bit
    // literal.
    rows.other->render(processRowModel(
        process(43, "A process with a name far too long for any row of this card to hold whole", 250, 3ull << 30),
        false));
    rows.compact->render(processRowModel(process(44, "worker", 7, 1 << 20), true));
    rows.window.show();
    // The columns get their final places when the layout runs, so the geometry checks wait for the
    // shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows.window));

    const auto percent = [](ProcessRow* row) { return row->findChild<QLabel*>("processPercent"); };
    const auto memory = [](ProcessRow* row) { return row->findChild<QLabel*>("processMemory"); };
    EXPECT_EQ(percent(rows.full)->text(), "12.5%");
    EXPECT_EQ(percent(rows.other)->text(), "250.0%");
    // A label's geometry is relative to its own row, so equal rectangles mean the same column in
    // both rows, despite the very different names.
    EXPECT_EQ(percent(rows.full)->geometry(), percent(rows.other)->geometry()) << "the percentage column stays";
    EXPECT_EQ(memory(rows.full)->geometry(), memory(rows.other)->geometry()) << "the memory column stays";
    EXPECT_EQ(memory(rows.other)->text(), "3.0 GB");
    EXPECT_EQ(rows.other->findChild<QWidget*>("processLoadBar")->property("fill").toDouble(), 54);
    auto* longName = rows.other->findChild<ElidedLabel*>("processName");
    EXPECT_LT(longName->width(), longName->sizeHint().width()) << "the name gives way, not the numbers";
    // No gap is left after the percentage: its right edge is the row's content edge.
    EXPECT_EQ(percent(rows.full)->geometry().right(), rows.full->contentsRect().right());

    EXPECT_FALSE(rows.compact->findChild<QWidget*>("processLoadBar"));
    EXPECT_FALSE(rows.compact->findChild<QLabel*>("processMemory"));
    EXPECT_EQ(percent(rows.compact)->text(), "7%");
    EXPECT_EQ(percent(rows.compact)->width(), 38);

    EXPECT_TRUE(rows.full->iconBadge()->showsApplicationIcon());
    EXPECT_EQ(rows.full->iconBadge()->property("symbol").toString(), "");
    EXPECT_EQ(rows.other->iconBadge()->property("symbol").toString(), "terminal") << "no application icon";
    EXPECT_EQ(rows.compact->iconBadge()->size(), QSize(14, 14));
    EXPECT_EQ(rows.full->accessibleName(), "Editor, 12.5%, 200 MB");
    writePictures(&rows.window, "process-rows");

    // Another process under the same pid: its icon is asked for again, by its own start time.
    ProcessSample reused = process(42, "Editor", 1, 200u << 20);
    // The row now asks for start second 1700000060 while the source still reports 1700000000 for
    // pid 42, so the earlier icon must not be reused and the fallback symbol appears.
    reused.startSec += 60;
    rows.full->render(processRowModel(reused, false));
    EXPECT_EQ(rows.full->iconBadge()->property("symbol").toString(), "terminal");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
