/*
 * Drives the pane widget with synthetic readings and checks what a user would notice: selection,
 * scroll position, filter text and expanded groups survive new readings. Each test builds its own
 * pane, renders the same machine into it and then acts through its child widgets, in places by
 * emitting their signals directly. A picked category and a request to reset the peaks are observed
 * as signals. The last test only writes pictures.
 */
#include "ui/sensors/SensorsPane.h"

#include "qtsupport/TestPictures.h"
#include "ui/common/CapsuleButton.h"
#include "ui/sensors/SensorListModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Twenty sensors as a large machine reports them: two aggregates and eight dies of the processor,
// the graphics group with its own dies, storage, battery and a few "Other SMC Keys".
SensorsPaneInput syntheticMachine(double offset = 0)
{
    SensorsPaneInput input;
    // The peak lies 3 above the value and the low 8 below it; offset moves the value and the peak
    // but not the low.
    const auto add = [&](std::string id, std::string name, SensorGroup group, double value) {
        input.readings.push_back({{std::move(id), std::move(name), group, value + offset}, value + offset + 3, value - 8});
    };
    add("cpu.avg", "CPU Average", SensorGroup::cpu, 61.2);
    add("cpu.max", "CPU Hottest Core", SensorGroup::cpu, 78.4);
    // The dies run from 58 to 76.2, so cpu.max at 78.4 stays the hottest processor reading.
    for (int i = 0; i < 8; ++i)
        add("smc:TC" + std::to_string(i) + "C", "CPU Die " + std::to_string(i + 1), SensorGroup::cpu, 58 + 2.6 * i);
    add("gpu.max", "GPU Hottest", SensorGroup::gpu, 87.1);
    add("smc:TG0D", "GPU Die 1", SensorGroup::gpu, 86.5);
    add("smc:TG1D", "GPU Die 2", SensorGroup::gpu, 83.0);
    add("smc:TG2D", "GPU Die 3", SensorGroup::gpu, 80.2);
    add("smc:TH0a", "SSD & NAND (main)", SensorGroup::storage, 44.6);
    add("smc:TB0T", "Battery Pack", SensorGroup::battery, 31.4);
    add("smc:Ts0P", "Palm Rest Left", SensorGroup::system, 33.9);
    add("smc:TW0P", "Wireless Module", SensorGroup::other, 52.0);
    add("smc:TA0P", "Ambient", SensorGroup::other, 26.5);
    add("smc:TaLP", "Airflow Left With A Very Long Name That Does Not Fit", SensorGroup::other, 41.0);
    input.warnings = {{"sensors", "GPU Die 1 is very hot (87°C).", "", HardwareHealthReport::Severity::warning}};
    return input;
}

// Searches the rows under each section and accepts only those of the sensor kind. A die that is
// folded away has no row, so the result can be an invalid index.
QModelIndex rowWithID(const QAbstractItemModel& model, const QString& id)
{
    for (int s = 0; s < model.rowCount(); ++s) {
        const QModelIndex section = model.index(s, 0);
        for (int r = 0; r < model.rowCount(section); ++r) {
            const QModelIndex at = model.index(r, 0, section);
            if (at.data(SensorListModel::IdRole).toString() == id
                && at.data(SensorListModel::KindRole).toInt() == int(SensorListModel::Kind::sensor))
                return at;
        }
    }
    return {};
}

QModelIndex dieToggle(const QAbstractItemModel& model, int section)
{
    const QModelIndex parent = model.index(section, 0);
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex at = model.index(r, 0, parent);
        if (at.data(SensorListModel::KindRole).toInt() == int(SensorListModel::Kind::dieToggle))
            return at;
    }
    return {};
}

TEST(SensorsPaneTest, ReadingsUpdateChangedRowsInPlace)
{
    SensorsPane pane;
    // Attached before the first render, so later changes to the model are checked as they happen;
    // Fatal ends the program at the first inconsistency.
    QAbstractItemModelTester tester(pane.listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    pane.resize(360, 320);
    pane.show();
    pane.render(syntheticMachine());
    // Taken after the first render, so that only resets caused by the update count.
    const int resets = pane.listModel()->resets();

    // The user filtered nothing but selected a row deep in the list and scrolled to it.
    const QModelIndex chosen = rowWithID(*pane.listModel(), "smc:TaLP");
    ASSERT_TRUE(chosen.isValid());
    pane.list()->setCurrentIndex(chosen);
    pane.list()->scrollTo(chosen);
    const int scroll = pane.list()->verticalScrollBar()->value();
    // At 0 the later comparison would hold even if the list had jumped to the top, so the pane is
    // only 320 high.
    ASSERT_GT(scroll, 0);

    QSignalSpy changed(pane.listModel(), &QAbstractItemModel::dataChanged);
    SensorsPaneInput next = syntheticMachine();
    // Entry 11 follows two CPU aggregates, eight dies and gpu.max. 90 exceeds gpu.max at 87.1, so
    // the maximum of the toggle and that of the section both change.
    next.readings[11].sensor.value = 90; // GPU Die 1
    pane.render(next);
    EXPECT_EQ(pane.listModel()->resets(), resets) << "no row re-created when only values change";
    // The die is folded away: its toggle's and its section's maximum change, nothing else.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(pane.list()->currentIndex().data(SensorListModel::IdRole).toString(), "smc:TaLP");
    EXPECT_EQ(pane.list()->verticalScrollBar()->value(), scroll);

    // Unfolding the processor dies adds rows; the selection and scroll position stay.
    pane.list()->clicked(dieToggle(*pane.listModel(), 0));
    EXPECT_TRUE(pane.state().expandedGroups.contains(SensorGroup::cpu));
    EXPECT_EQ(pane.list()->currentIndex().data(SensorListModel::IdRole).toString(), "smc:TaLP");
    // Two aggregates, the toggle itself and eight dies.
    EXPECT_EQ(pane.listModel()->rowCount(pane.listModel()->index(0, 0)), 11);

    // A reading that loses a sensor: the rest keep their state, and so does the filter text.
    pane.filterField()->setText("Die");
    EXPECT_TRUE(pane.clearFilterAction()->isVisible());
    // Entry 3 is CPU Die 2. Both die groups still have matches for the filter, hence the two
    // sections below.
    next.readings.erase(next.readings.begin() + 3);
    pane.render(next);
    EXPECT_EQ(pane.filterField()->text(), "Die");
    EXPECT_EQ(pane.model().sections.size(), 2u);
    EXPECT_TRUE(pane.state().expandedGroups.contains(SensorGroup::cpu));
    pane.clearFilterAction()->trigger();
    EXPECT_EQ(pane.filterField()->text(), "");
    EXPECT_FALSE(pane.clearFilterAction()->isVisible());
}

TEST(SensorsPaneTest, CategoryChipAndOptions)
{
    SensorsPane pane;
    QSignalSpy chosen(&pane, &SensorsPane::categoryChosen);
    QSignalSpy reset(&pane, &SensorsPane::resetPeaksRequested);
    pane.setCategory("Fans"); // a stored value no option offers
    pane.render(syntheticMachine());
    EXPECT_EQ(pane.categoryPicker()->currentIndex(), -1);
    EXPECT_EQ(pane.listModel()->rowCount(), 0);
    EXPECT_EQ(pane.state().category, "Fans") << "kept until the user picks";

    // Emits the signal that a user's pick would send; entries 0 and 1 are All and CPU.
    pane.categoryPicker()->activated(2); // GPU
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "GPU");
    EXPECT_EQ(pane.listModel()->rowCount(), 1);

    // GPU Die 1 (86.5) and GPU Hottest (87.1) both count as 87 °C; the name decides.
    EXPECT_EQ(pane.hottestChip()->text(), "86°C");
    // The help shows the same 86 as the chip, although the ranking counts 86.5 as 87.
    EXPECT_EQ(pane.hottestChip()->toolTip(), "Hottest sensor: GPU Die 1 (86°C). Click for ranking.");
    EXPECT_EQ(pane.dieSensorsAction()->text(), "Expand All Die Sensors");
    pane.dieSensorsAction()->trigger();
    // The action opens both die groups, although the category picked above lists only the GPU.
    EXPECT_EQ(pane.state().expandedGroups, (std::set<SensorGroup> {SensorGroup::cpu, SensorGroup::gpu}));
    EXPECT_EQ(pane.dieSensorsAction()->text(), "Collapse Die Sensors");
    // The pane passes the request on as a signal, which is what gets counted here.
    pane.findChild<QAction*>("resetPeaks")->trigger();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(pane.findChild<QLabel*>("healthSubtitle")->text(), "1 warning · GPU Die 1 is very hot (87°C).");
}

// The three pictures come from one pane in sequence, so the die groups have already been expanded
// when the filter is set.
TEST(SensorsPaneTest, Pictures)
{
    SensorsPane pane;
    pane.resize(360, 640);
    pane.render(syntheticMachine());
    pane.list()->setCurrentIndex(rowWithID(*pane.listModel(), "smc:TB0T"));
    writePictures(&pane, "sensors-pane");
    pane.dieSensorsAction()->trigger();
    writePictures(&pane, "sensors-pane-expanded");
    pane.filterField()->setText("die");
    writePictures(&pane, "sensors-pane-filtered");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
