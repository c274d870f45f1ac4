#include <gtest/gtest.h>

#include "ui/editors/PercentChartModel.h"
#include "ui/editors/PercentCurveOps.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// 10 px per degree Celsius (or per degree of the shown unit), 5 px per percent, the plot offset
// from the widget's corner so that the origin counts.
ChartMapping mappingFor(TemperatureUnit unit)
{
    const ChartRange x = percentChartDomain(unit);
    return ChartMapping(x, {0, 100}, {30, 10, (x.hi - x.lo) * 10, 500});
}

ChartPoint pixelOf(double shownTemp, double percent, TemperatureUnit unit = TemperatureUnit::celsius)
{
    return mappingFor(unit).toPixel({shownTemp, percent});
}

ProfileEditorModel editorWith(std::initializer_list<std::pair<double, double>> points)
{
    ProfileEditorModel editor;
    SensorCurve curve;
    curve.sensorID = "cpu.max";
    curve.name = "CPU";
    for (const auto& [temp, percent] : points)
        curve.points.push_back({Uuid::random(), temp, percent});
    editor.profile.curves.push_back(curve);
    editor.appear();
    return editor;
}

std::vector<std::pair<double, double>> values(const ProfileEditorModel& editor)
{
    std::vector<std::pair<double, double>> result;
    for (const auto& point : editor.activeCurve()->points)
        result.emplace_back(point.temp, point.percent);
    return result;
}

// A whole gesture: the press (the first change event), moves, then the end.
void drag(ProfileEditorModel& editor,
          ChartPoint start,
          std::vector<ChartPoint> moves,
          TemperatureUnit unit = TemperatureUnit::celsius)
{
    const ChartMapping mapping = mappingFor(unit);
    PercentChartGesture::changed(editor, start, start, mapping, unit);
    ChartPoint last = start;
    for (const ChartPoint& move : moves) {
        PercentChartGesture::changed(editor, start, move, mapping, unit);
        last = move;
    }
    PercentChartGesture::ended(editor, start, last, mapping, unit);
}

using Values = std::vector<std::pair<double, double>>;

TEST(PercentChartGestureTest, APressNearAPointGrabsItAndMovesItThere)
{
    ProfileEditorModel editor = editorWith({{30, 0}, {50, 40}, {70, 100}});
    const Uuid middle = editor.profile.curves[0].points[1].id;
    // 10 pt from the middle point: 6 right (0.6 °C), 8 down (1.6 %).
    ChartPoint press = pixelOf(50, 40);
    press.x += 6;
    press.y += 8;
    drag(editor, press, {});
    EXPECT_EQ(values(editor), (Values{{30, 0}, {51, 38}, {70, 100}})) << "no threshold: it moved at once";
    EXPECT_EQ(editor.selectedPointID, middle);
    EXPECT_FALSE(editor.draggingPointID);
    EXPECT_FALSE(editor.gestureStarted);

    // Dragged far right and below the axis it stops inside its neighbours and at 0 %.
    drag(editor, pixelOf(51, 38), {pixelOf(90, 50), pixelOf(200, -30)});
    EXPECT_EQ(values(editor), (Values{{30, 0}, {69, 0}, {70, 100}}));
}

TEST(PercentChartGestureTest, GrabRadiusAndTies)
{
    // Exactly 18 pt away grabs nothing, clears the selection and (moved 18 pt from nothing) adds
    // nothing either.
    ProfileEditorModel far = editorWith({{30, 0}, {70, 100}});
    ChartPoint press = pixelOf(30, 0);
    press.y -= 18;
    drag(far, press, {{press.x, press.y - 10}});
    EXPECT_EQ(values(far), (Values{{30, 0}, {70, 100}}));
    EXPECT_FALSE(far.selectedPointID);

    // Halfway between two points 2 °C apart (20 px): the earlier stored wins, even when it is the
    // warmer one.
    ProfileEditorModel tie = editorWith({{42, 40}, {40, 40}});
    const Uuid earlier = tie.profile.curves[0].points[0].id;
    PercentChartGesture::changed(tie, pixelOf(41, 40), pixelOf(41, 40), mappingFor(TemperatureUnit::celsius),
                                 TemperatureUnit::celsius);
    EXPECT_EQ(tie.draggingPointID, earlier);
    EXPECT_EQ(tie.selectedPointID, earlier);
}

TEST(PercentChartGestureTest, AClickOnEmptyAreaAddsWhileThereIsRoom)
{
    ProfileEditorModel editor = editorWith({{30, 0}, {50, 40}, {70, 100}});
    ChartPoint click = pixelOf(60.4, 72.6);
    drag(editor, click, {{click.x - 2, click.y - 3}}); // 3.6 pt of travel: still a click
    EXPECT_EQ(values(editor), (Values{{30, 0}, {50, 40}, {60, 73}, {70, 100}}));
    EXPECT_EQ(editor.selectedPointID, editor.profile.curves[0].points[2].id);

    // 4 pt of travel is a drag: nothing added, nothing selected.
    drag(editor, pixelOf(90, 20), {pixelOf(90.4, 20)});
    EXPECT_EQ(editor.profile.curves[0].points.size(), 4u);
    EXPECT_FALSE(editor.selectedPointID);

    // Fahrenheit: a click at 150 °F adds 66 °C (65.56 rounded).
    ProfileEditorModel fahrenheit = editorWith({{30, 0}, {90, 100}});
    drag(fahrenheit, pixelOf(150, 50, TemperatureUnit::fahrenheit), {}, TemperatureUnit::fahrenheit);
    EXPECT_EQ(values(fahrenheit), (Values{{30, 0}, {66, 50}, {90, 100}}));

    // A full curve adds nothing and keeps nothing selected.
    ProfileEditorModel full;
    SensorCurve curve;
    for (int i = 0; i < 32; ++i)
        curve.points.push_back({Uuid::random(), 20.0 + 2 * i, 0});
    full.profile.curves.push_back(curve);
    full.appear();
    drag(full, pixelOf(32, 80), {});
    EXPECT_EQ(full.profile.curves[0].points.size(), 32u);
    EXPECT_FALSE(full.selectedPointID);

    // A click on a temperature already taken keeps the curve valid.
    ProfileEditorModel taken = editorWith({{30, 0}, {50, 40}, {70, 100}});
    drag(taken, pixelOf(50, 70), {});
    EXPECT_TRUE(taken.profile.curves[0].isValid());
    EXPECT_EQ(taken.profile.curves[0].points.size(), 4u);
}

TEST(PercentChartGestureTest, WithoutAPlotAreaNothingHappens)
{
    ProfileEditorModel editor = editorWith({{30, 0}, {70, 100}});
    const ChartMapping empty(percentChartDomain(TemperatureUnit::celsius), {0, 100}, {0, 0, 0, 0});
    EXPECT_FALSE(PercentChartGesture::changed(editor, {0, 0}, {0, 0}, empty, TemperatureUnit::celsius));
    EXPECT_FALSE(PercentChartGesture::ended(editor, {0, 0}, {0, 0}, empty, TemperatureUnit::celsius));
    EXPECT_EQ(values(editor), (Values{{30, 0}, {70, 100}}));
    EXPECT_FALSE(editor.gestureStarted);
}

TEST(PercentChartGestureTest, ChartShowsCurvesFloorAndNow)
{
    ProfileEditorModel editor = editorWith({{60, 0}, {90, 60}});
    const std::vector<Sensor> live = {{"cpu.max", "CPU Max", SensorGroup::cpu, 80},
                                      {"gpu.avg", "GPU", SensorGroup::gpu, 50}};
    for (const auto& sensor : live)
        editor.addCurve(sensor);
    editor.profile.curves[2].enabled = false;
    editor.addCurve({"disk", "SSD", SensorGroup::storage, 40});
    editor.addCurve({"battery", "Battery", SensorGroup::battery, 30});
    editor.selectCurve(4);
    editor.profile.curves[4].sensorID = "cpu.max";
    editor.profile.floorPercent = 20;
    Fan fan;
    fan.minRPM = 1200;
    fan.maxRPM = 5000;

    PercentChartModel model = percentChartModel(editor, fan, TemperatureUnit::celsius, live);
    EXPECT_EQ(model.active.tint, Tint::accent) << "the fifth curve takes the first colour";
    ASSERT_EQ(model.others.size(), 3u) << "disabled other curves are not drawn";
    EXPECT_EQ(model.others[2].tint, Tint::purple);
    EXPECT_EQ(model.floorPercent, 20);
    ASSERT_TRUE(model.now);
    // 80 °C on (45, 0), (65, 40), (85, 100): 85 %.
    EXPECT_EQ(model.now->text, "Selected curve: 80°C → 85% (~4430 rpm)");
    EXPECT_TRUE(model.now->trailing);
    EXPECT_EQ(model.points.front().selected, true);

    // Below the curve the floor wins; 75 °C leads.
    std::vector<Sensor> cool = live;
    cool[0].value = 75;
    editor.profile.curves[4].points = {{Uuid::random(), 80, 0}, {Uuid::random(), 90, 100}};
    model = percentChartModel(editor, fan, TemperatureUnit::fahrenheit, cool);
    ASSERT_TRUE(model.now);
    EXPECT_FALSE(model.now->trailing);
    EXPECT_EQ(model.now->text, "Selected curve: 167°F → 20% (~1960 rpm)");
    EXPECT_EQ(model.xLabel, "°F");
    EXPECT_EQ(model.xDomain, (ChartRange{68, 230}));

    // An invalid curve has no marker; no floor, no rule.
    editor.profile.curves[4].points = {{Uuid::random(), 80, 0}, {Uuid::random(), 70, 100}};
    editor.profile.floorPercent = 0;
    model = percentChartModel(editor, fan, TemperatureUnit::celsius, live);
    EXPECT_FALSE(model.now);
    EXPECT_FALSE(model.floorPercent);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
