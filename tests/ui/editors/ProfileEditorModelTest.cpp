/*
 * Tests the profile editor's logic without widgets. A ProfileEditorModel holds a draft profile and
 * the ids of the selected curve and point, and its methods change these in place. Functions such
 * as curvesPanelModel, availableSensorsToAdd and currentTempFor take the draft or one of its
 * curves with a list of live sensors and work out what to show. A panel is a snapshot, so the
 * tests build a new one after each edit they want to see.
 */
#include "ui/editors/ProfileEditorModel.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The tests pick sensors by position, so the order matters. The first is the combined chip sensor,
// the third and fourth are chassis sensors, and the fifth is named by its bare key, which keeps it
// out of the menu.
std::vector<Sensor> liveSensors()
{
    return {
        {"chip.max", "CPU & GPU Max", SensorGroup::cpu, 62}, {"cpu.max", "CPU Max", SensorGroup::cpu, 60},
        {"smc:Ts0P", "Palm Rest", SensorGroup::system, 31},  {"smc:Ts1P", "Chassis Bottom", SensorGroup::system, 30},
        {"smc:TXYZ", "TXYZ", SensorGroup::other, 40},        {"gpu.avg", "GPU Average", SensorGroup::gpu, 50},
    };
}

// Leaves out the ids of the points, so a copied curve can be compared with its template by numbers
// alone.
std::vector<std::pair<double, double>> values(const SensorCurve& curve)
{
    std::vector<std::pair<double, double>> result;
    for (const auto& point : curve.points)
        result.emplace_back(point.temp, point.percent);
    return result;
}

std::vector<std::string> sensorIDs(const std::vector<Sensor>& sensors)
{
    std::vector<std::string> ids;
    for (const Sensor& sensor : sensors)
        ids.push_back(sensor.id);
    return ids;
}

TEST(ProfileEditorModelTest, AppearingFillsAnEmptyDraftWithTheBalancedCurves)
{
    ProfileEditorModel editor;
    // These fields are filled in before appearing to show that only the missing curves are
    // supplied and everything else in the draft stays.
    editor.profile.name = "Mine";
    editor.profile.floorPercent = 15;
    editor.profile.response = 0.4;
    editor.profile.targetTemp = TargetTempConfig{true, "cpu.max", 70, 20};
    const Uuid id = editor.profile.id;
    editor.appear();

    const CoolingProfile& balanced = CoolingProfile::balanced();
    // The loop below reads both lists by the same index, so they must be equally long.
    ASSERT_EQ(editor.profile.curves.size(), balanced.curves.size());
    for (std::size_t i = 0; i < balanced.curves.size(); ++i) {
        EXPECT_EQ(values(editor.profile.curves[i]), values(balanced.curves[i]));
        // Same points but a new id: the selection goes by id, and the draft's curves must not pass
        // for the built-in ones.
        EXPECT_NE(editor.profile.curves[i].id, balanced.curves[i].id);
    }
    EXPECT_EQ(editor.profile.id, id);
    EXPECT_EQ(editor.profile.name, "Mine");
    EXPECT_EQ(editor.profile.floorPercent, 15);
    EXPECT_EQ(editor.profile.response, 0.4);
    EXPECT_TRUE(editor.profile.targetTemp);
    EXPECT_EQ(editor.selectedCurveID, editor.profile.curves[0].id);
    EXPECT_EQ(editor.selectedPointID, editor.profile.curves[0].points[0].id);

    // Appearing again keeps the curves and resets the selection.
    editor.selectCurve(editor.profile.curves.size() - 1);
    // Compared as whole curves, ids included, so filling the draft a second time would show up
    // here even with equal points.
    const auto curves = editor.profile.curves;
    editor.appear();
    EXPECT_EQ(editor.profile.curves, curves);
    EXPECT_EQ(editor.activeCurveIndex(), 0u);
}

TEST(ProfileEditorModelTest, AddedCurvesStartFromTheirSensorKind)
{
    // The palm rest's curve reaches 100 percent at 42 degrees, before the CPU's even starts to
    // rise at 45. One starting curve for both would leave the chassis sensor without effect.
    const struct
    {
        Sensor sensor;
        std::vector<std::pair<double, double>> points;
        bool optional;
    } cases[] = {
        {{"smc:Ts0P", "Palm Rest", SensorGroup::system, 31}, {{28, 0}, {34, 45}, {42, 100}}, true},
        {{"cpu.max", "CPU Max", SensorGroup::cpu, 60}, {{45, 0}, {65, 40}, {85, 100}}, false},
    };
    for (const auto& c : cases) {
        ProfileEditorModel editor;
        editor.appear();
        editor.addCurve(c.sensor);
        // An added curve goes to the end, after the balanced ones. The reference stays valid
        // because no further curve is added while it is in use.
        const SensorCurve& added = editor.profile.curves.back();
        EXPECT_EQ(values(added), c.points) << c.sensor.id;
        EXPECT_EQ(added.optionalOnHardware, c.optional);
        EXPECT_EQ(added.name, c.sensor.name);
        EXPECT_EQ(added.sensorID, c.sensor.id);
        EXPECT_TRUE(added.enabled);
        EXPECT_FALSE(added.chipFilter);
        EXPECT_EQ(editor.selectedCurveID, added.id);
        EXPECT_EQ(editor.selectedPointID, added.points[0].id);
    }
}

TEST(ProfileEditorModelTest, AddSensorOffersUnusedSensorsUpToFourCurves)
{
    const std::vector<Sensor> live = liveSensors();
    // Without a call to appear the draft has no curves, so the number of curves equals the number
    // of calls to addCurve.
    ProfileEditorModel editor;
    editor.addCurve(live[0]);
    EXPECT_EQ(sensorIDs(availableSensorsToAdd(editor.profile, live)),
              (std::vector<std::string>{"cpu.max", "smc:Ts0P", "smc:Ts1P", "gpu.avg"}))
        << "never a raw SMC key, never a used sensor";

    editor.addCurve(live[1]);
    editor.addCurve(live[2]);
    // Three curves are used and two sensors can still be added, so the menu is both shown and
    // enabled.
    CurvesPanelModel three = curvesPanelModel(editor, live, TemperatureUnit::celsius, true);
    EXPECT_TRUE(three.showAddSensor);
    EXPECT_TRUE(three.addSensorEnabled);
    editor.addCurve(live[3]);
    // The fourth curve reaches the limit, and the menu disappears although the GPU average is
    // still unused.
    EXPECT_FALSE(curvesPanelModel(editor, live, TemperatureUnit::celsius, true).showAddSensor);

    // A stored draft with more curves is shown whole, without the menu.
    editor.addCurve(live[5]);
    // addCurve itself does not stop at four; the limit lies in whether the panel shows the menu.
    const CurvesPanelModel five = curvesPanelModel(editor, live, TemperatureUnit::celsius, true);
    EXPECT_EQ(five.tabs.size(), 5u);
    EXPECT_FALSE(five.showAddSensor);
    EXPECT_EQ(five.tabs[4].tint, Tint::accent) << "colours repeat after four";
    EXPECT_EQ(five.tabs[3].tint, Tint::purple);

    // Nothing left to add: shown but disabled.
    ProfileEditorModel used;
    used.addCurve(live[0]);
    // One of these sensors is already used and the other is a raw key, so nothing can be offered
    // although the draft has just one curve.
    const std::vector<Sensor> only = {live[0], live[4]};
    const CurvesPanelModel none = curvesPanelModel(used, only, TemperatureUnit::celsius, true);
    EXPECT_TRUE(none.showAddSensor);
    EXPECT_FALSE(none.addSensorEnabled);
}

TEST(ProfileEditorModelTest, TemplatesReplaceTheDraftButItsName)
{
    // Only an empty name is replaced by the template's title. Two blanks count as a name here and
    // are kept, since nothing is trimmed.
    for (const std::string name : {"", "My Profile", "  "}) {
        ProfileEditorModel editor;
        editor.profile.name = name;
        editor.profile.floorPercent = 55;
        editor.applyTemplate("Cool Chassis", CoolingProfile::coolChassis());
        EXPECT_EQ(editor.profile.name, name.empty() ? "Cool Chassis" : name);
        // The draft becomes a custom copy with an id of its own, so it is kept apart from the
        // built-in template.
        EXPECT_NE(editor.profile.id, CoolingProfile::coolChassis().id);
        EXPECT_FALSE(editor.profile.isBuiltIn);
        EXPECT_EQ(editor.profile.floorPercent, CoolingProfile::coolChassis().floorPercent);
        EXPECT_EQ(editor.selectedCurveID, editor.profile.curves[0].id);
    }
    // Cool Chassis is offered only when the chassis flag is set; the other templates keep their
    // order.
    const auto titles = [](bool chassis) {
        std::vector<std::string> result;
        for (const auto& item : profileTemplates(chassis))
            result.push_back(item.title);
        return result;
    };
    EXPECT_EQ(titles(true), (std::vector<std::string>{"Quiet", "Balanced", "Cool Chassis", "Performance"}));
    EXPECT_EQ(titles(false), (std::vector<std::string>{"Quiet", "Balanced", "Performance"}));
}

TEST(ProfileEditorModelTest, ChangingTheSensorRenamesAndFlagsTheCurve)
{
    const std::vector<Sensor> live = liveSensors();
    ProfileEditorModel editor;
    editor.addCurve(live[1]);
    editor.addCurve(live[5]);
    const auto points = editor.profile.curves[0].points;

    // The combined chip sensor gives the curve the short name "Chip"; the other sensors lend it
    // their own name, as the chassis sensor does below.
    editor.changeSensor(0, "chip.max", live);
    EXPECT_EQ(editor.profile.curves[0].name, "Chip");
    EXPECT_FALSE(editor.profile.curves[0].chipFilter);
    // A new sensor does not bring new starting points, so a curve the user has shaped is kept.
    EXPECT_EQ(editor.profile.curves[0].points, points);
    // The active curve is the last added; select the first to see its controls.
    editor.selectCurve(0);
    CurvesPanelModel panel = curvesPanelModel(editor, live, TemperatureUnit::celsius, true);
    EXPECT_TRUE(panel.showSource);
    EXPECT_EQ(panel.sourceIndex, 0) << "CPU & GPU";
    EXPECT_EQ(panel.sensorOptions[static_cast<std::size_t>(panel.sensorIndex)].text, "CPU & GPU Max (62°C)");
    EXPECT_FALSE(panel.showChassisNote);

    editor.changeSensor(0, "smc:Ts1P", live);
    // The chassis sensor reads 30 degrees Celsius, and 30 × 9 / 5 + 32 gives the 86 in the
    // Fahrenheit label below.
    panel = curvesPanelModel(editor, live, TemperatureUnit::fahrenheit, true);
    EXPECT_EQ(editor.profile.curves[0].name, "Chassis Bottom");
    EXPECT_TRUE(editor.profile.curves[0].optionalOnHardware);
    EXPECT_TRUE(panel.showChassisNote);
    // The source choice goes away with the combined chip sensor, and the note on chassis sensors
    // takes over.
    EXPECT_FALSE(panel.showSource);
    EXPECT_EQ(panel.sensorOptions[static_cast<std::size_t>(panel.sensorIndex)].text, "Chassis Bottom (86°F)");

    // A sensor no longer live: only the id and the flag change.
    editor.changeSensor(0, "gone", live);
    // Without a live sensor there is no new name to take, so the old one stays; the flag is
    // cleared because the new id is not that of a chassis sensor.
    EXPECT_EQ(editor.profile.curves[0].name, "Chassis Bottom");
    EXPECT_FALSE(editor.profile.curves[0].optionalOnHardware);
    // The picker still shows what the curve reads, after the live sensors.
    panel = curvesPanelModel(editor, live, TemperatureUnit::celsius, true);
    ASSERT_EQ(panel.sensorIndex, static_cast<int>(panel.sensorOptions.size()) - 1);
    EXPECT_EQ(panel.sensorOptions.back(), (SensorOption{"gone", "Chassis Bottom (no reading)"}));
    // With no name left to show, the label falls back to the sensor's id.
    editor.profile.curves[0].name.clear();
    EXPECT_EQ(curvesPanelModel(editor, live, TemperatureUnit::celsius, true).sensorOptions.back().text,
              "gone (no reading)");

    // Stale positions do nothing.
    const CoolingProfile before = editor.profile;
    // The draft has two curves, so position 7 is past the end for all three calls, and the whole
    // profile must compare equal afterwards.
    editor.changeSensor(7, "cpu.max", live);
    editor.removeCurve(7);
    editor.setCurveEnabled(7, false);
    EXPECT_EQ(editor.profile, before);
}

TEST(ProfileEditorModelTest, RemovingACurveSelectsTheFirst)
{
    const std::vector<Sensor> live = liveSensors();
    ProfileEditorModel editor;
    editor.addCurve(live[0]);
    // The last remaining curve cannot be removed from the panel, so the button appears with the
    // second one.
    EXPECT_FALSE(curvesPanelModel(editor, live, TemperatureUnit::celsius, true).showRemove);
    editor.addCurve(live[1]);
    EXPECT_TRUE(curvesPanelModel(editor, live, TemperatureUnit::celsius, true).showRemove);
    editor.addCurve(live[2]);
    // This is the selected curve, as adding one selects it, so the selection has to move. It goes
    // to the first curve and that curve's first point.
    editor.removeCurve(2);
    EXPECT_EQ(editor.selectedCurveID, editor.profile.curves[0].id);
    EXPECT_EQ(editor.selectedPointID, editor.profile.curves[0].points[0].id);

    // A selection naming no curve shows and edits the first.
    editor.selectedCurveID = Uuid::random();
    // An id that matches no curve reads as position 0, and the panel marks the same tab, so what
    // is shown and what is edited agree.
    EXPECT_EQ(editor.activeCurveIndex(), 0u);
    EXPECT_TRUE(curvesPanelModel(editor, live, TemperatureUnit::celsius, true).tabs[0].active);
}

TEST(ProfileEditorModelTest, CurrentTemperatureFallsBackAlongTheFilter)
{
    // Sets just the two fields that the lookup is tested with.
    const auto curve = [](std::string sensorID, std::optional<ChipSensorFilter> filter) {
        SensorCurve result;
        result.sensorID = std::move(sensorID);
        result.chipFilter = filter;
        return result;
    };
    // Each sensor has a different temperature, so the result tells which one was read.
    const std::vector<Sensor> chip = {{"chip.max", "Chip", SensorGroup::cpu, 70},
                                      {"cpu.max", "CPU", SensorGroup::cpu, 65},
                                      {"cpu.avg", "CPU avg", SensorGroup::cpu, 55},
                                      {"gpu.avg", "GPU avg", SensorGroup::gpu, 45}};
    const std::vector<Sensor> cpuAvgOnly = {chip[2]};
    const std::vector<Sensor> none;
    // For the combined sensor, "both" falls back to the CPU average of 55 when nothing else is
    // live, "CPU only" takes the maximum of 65 before the average, and "GPU only" reads 45. With
    // no GPU sensor live, "GPU only" gives nothing and does not borrow the CPU's 55. A curve on
    // another sensor ignores the filter, so cpu.avg still reads 55.
    const struct
    {
        SensorCurve curve;
        // Points to one of the lists above, which outlive the table.
        const std::vector<Sensor>* live;
        std::optional<double> temp;
    } cases[] = {
        {curve("chip.max", std::nullopt), &chip, 70},
        {curve("chip.max", ChipSensorFilter::both), &cpuAvgOnly, 55},
        {curve("chip.max", ChipSensorFilter::cpuOnly), &chip, 65},
        {curve("chip.max", ChipSensorFilter::gpuOnly), &chip, 45},
        {curve("chip.max", ChipSensorFilter::gpuOnly), &cpuAvgOnly, std::nullopt},
        {curve("cpu.avg", ChipSensorFilter::gpuOnly), &chip, 55},
        {curve("cpu.max", std::nullopt), &none, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(currentTempFor(c.curve, *c.live), c.temp) << c.curve.sensorID;
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
