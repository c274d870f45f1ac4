/*
 * Drives a shown profile editor the way a user would, with mouse events on its chart and clicks on
 * named child widgets, then reads back the profile, the selection and the label texts. The fixture
 * builds the window and turns chart values into pixels through the chart's own mapping, so a test
 * needs a window that is laid out and exposed before its first gesture. Edits enter through the
 * widgets and are checked in the editor's model. The last test brings the editor into two states
 * and hands each to the picture writer.
 */
#include "ui/editors/ProfileEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "qtsupport/TestPictures.h"
#include "ui/editors/PercentCurveChart.h"
#include "ui/common/TitledStepper.h"
#include "ui/style/Theme.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The last entry's name is just its key without the "smc:" prefix, so it stands for a sensor with
// no plain name; the Add Sensor test relies on that.
std::vector<Sensor> sampleSensors()
{
    return {
        {"chip.max", "CPU & GPU Max", SensorGroup::cpu, 62}, {"cpu.max", "CPU Max", SensorGroup::cpu, 60},
        {"gpu.avg", "GPU Average", SensorGroup::gpu, 48},    {"smc:Ts0P", "Palm Rest", SensorGroup::system, 31},
        {"smc:TXYZ", "TXYZ", SensorGroup::other, 40},
    };
}

Fan sampleFan()
{
    Fan fan;
    fan.name = "Left";
    fan.minRPM = 1200;
    fan.maxRPM = 5000;
    return fan;
}

// The editor in a window of its own, as a host would show it.
struct Fixture
{
    QWidget window;
    // A Qt child of the window, which deletes it; tests must not delete it or use it after the
    // fixture is gone.
    ProfileEditor* editor = nullptr;

    explicit Fixture(CoolingProfile profile = {})
    {
        window.setObjectName("profileEditorWindow");
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        editor = new ProfileEditor(&window);
        editor->setProfile(profile);
        editor->setFan(sampleFan());
        editor->setLiveSensors(sampleSensors());
        editor->setHasChassisSensors(true);
        layout->addWidget(editor);
        // The height comes from the size hint, so this must follow addWidget, or the hint would
        // not count the editor.
        window.resize(600, window.sizeHint().height());
        window.show();
        // Waiting runs the event loop, so the chart has its real size before a gesture asks for
        // its mapping. It is EXPECT because a fatal ASSERT cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    PercentCurveChart* chart() const { return editor->chart(); }
    // Dereferences without a check, so the profile must have an active curve. The reference points
    // into the model and shows later edits when read again.
    const SensorCurve& active() const { return *editor->editorModel().activeCurve(); }

    // A press, moves and a release through the chart's own mapping, at chart values in the shown
    // unit.
    void gesture(std::vector<ChartPoint> values) const
    {
        // Taken once, before the press, so the whole gesture uses one scale even if an edit
        // changes the chart on the way.
        const ChartMapping mapping = chart()->mapping();
        auto send = [&](QEvent::Type type, ChartPoint value, Qt::MouseButtons buttons) {
            const ChartPoint pixel = mapping.toPixel(value);
            const QPointF local(pixel.x, pixel.y);
            QMouseEvent event(type, local, chart()->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack and callers can check the result as soon as gesture returns.
            QApplication::sendEvent(chart(), &event);
        };
        // The list must not be empty. With one value the loop below does not run and press and
        // release share a place, which makes a click.
        send(QEvent::MouseButtonPress, values.front(), Qt::LeftButton);
        for (std::size_t i = 1; i < values.size(); ++i)
            send(QEvent::MouseMove, values[i], Qt::LeftButton);
        // Qt reports the buttons still held after the event, so a release of the only button
        // carries none.
        send(QEvent::MouseButtonRelease, values.back(), Qt::NoButton);
    }
};

// Leaves out the point ids, which are random, so curves can be compared with literal numbers.
std::vector<std::pair<double, double>> values(const SensorCurve& curve)
{
    std::vector<std::pair<double, double>> result;
    for (const auto& point : curve.points)
        result.emplace_back(point.temp, point.percent);
    return result;
}

TEST(ProfileEditorTest, ShowingFillsAnEmptyDraftAndTheChartEditsIt)
{
    CoolingProfile draft;
    draft.name = "Desk";
    Fixture fixture(draft);
    ProfileEditor* editor = fixture.editor;
    // The draft had no curves, so these were filled in from the balanced preset, while the draft's
    // own name is kept.
    ASSERT_EQ(editor->profile().curves.size(), CoolingProfile::balanced().curves.size());
    EXPECT_EQ(editor->profile().name, "Desk");
    EXPECT_TRUE(fixture.chart()->isVisible());

    // Make the active curve the 3-point one the issue speaks of; the host's own set sends nothing.
    CoolingProfile profile = editor->profile();
    // With a single curve left, the active curve can only be the one set up here.
    profile.curves.resize(1);
    profile.curves[0].sensorID = "cpu.max";
    profile.curves[0].points = {{Uuid::random(), 30, 0}, {Uuid::random(), 50, 40}, {Uuid::random(), 70, 100}};
    // The spy is attached before setProfile so that a signal sent by that call would be counted.
    QSignalSpy changes(editor, &ProfileEditor::profileChanged);
    editor->setProfile(profile);
    EXPECT_EQ(changes.count(), 0);

    // Dragging the middle point far right stops at its neighbour bound, and redraws the curve
    // over the cached axes.
    QImage image(fixture.chart()->size(), QImage::Format_ARGB32_Premultiplied);
    // This first render draws the axes into the cache. The count is read after it, so a rise later
    // on would mean the drag had forced the axes to be drawn again.
    fixture.chart()->render(&image);
    const int plotRenders = fixture.chart()->plotRenders();
    fixture.gesture({{50, 40}, {60, 45}, {105, 45}});
    fixture.chart()->render(&image);
    EXPECT_EQ(fixture.chart()->plotRenders(), plotRenders);
    // The right neighbour sits at 70, so the drag to 105 ends one degree short of it at 69. The 45
    // % lies between the neighbours' 0 and 100 and is kept.
    EXPECT_EQ(values(fixture.active()), (std::vector<std::pair<double, double>>{{30, 0}, {69, 45}, {70, 100}}));
    // A drag may report several changes on its way, so only the lower bound is checked.
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(fixture.window.findChild<QLabel*>("pointPosition")->text(), "Pt 2/3");

    // A click on empty plot area adds a point and selects it.
    fixture.gesture({{47.6, 83}});
    // 47.6 rounds to 48. The new point's 83 % is above the next point's 45 %, so that one is
    // raised to 83 as well and the curve never falls as it gets hotter.
    EXPECT_EQ(values(fixture.active()),
              (std::vector<std::pair<double, double>>{{30, 0}, {48, 83}, {69, 83}, {70, 100}}));
    EXPECT_EQ(fixture.window.findChild<QLabel*>("pointPosition")->text(), "Pt 2/4");
    EXPECT_EQ(editor->editorModel().selectedPointID, fixture.active().points[1].id);
}

TEST(ProfileEditorTest, ToolbarSteppersAndMenus)
{
    CoolingProfile profile = CoolingProfile::balanced().duplicated("Mine");
    // Keeps the first curve off chip.max, which has to be unused for the menu to offer it further
    // down.
    profile.curves[0].sensorID = "gpu.avg";
    Fixture fixture(profile);
    ProfileEditor* editor = fixture.editor;
    editor->setUnit(TemperatureUnit::fahrenheit);

    // The selected (first) point's temperature steps 1 °C whatever the unit.
    auto* temp = fixture.window.findChild<TitledStepper*>("pointTempStepper");
    ASSERT_TRUE(temp);
    const double before = fixture.active().points[0].temp;
    // Only the text is in Fahrenheit; the model stays in Celsius. A step of 1 °C therefore moves
    // the shown value by 1.8 °F.
    EXPECT_EQ(temp->title()->text(), qText(format(TemperatureUnit::fahrenheit, before)));
    temp->upButton()->click();
    EXPECT_EQ(fixture.active().points[0].temp, before + 1);
    EXPECT_EQ(temp->title()->text(), qText(format(TemperatureUnit::fahrenheit, before + 1)));

    // Add Sensor lists the unused sensors by plain name, "&" doubled, never raw keys.
    auto* menu = fixture.window.findChild<QMenu*>("addSensorMenu");
    ASSERT_TRUE(menu);
    // Runs whatever is connected to the signal without opening a real popup. The actions must be
    // read after this.
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    EXPECT_FALSE(titles.contains("TXYZ"));
    // Qt takes a single "&" in an action's text as a shortcut marker, so a literal one has to be
    // doubled. The combo box below has no such rule and shows it once.
    ASSERT_TRUE(titles.contains("CPU && GPU Max")) << titles.join(", ").toStdString();
    const std::size_t curves = editor->profile().curves.size();
    // One title was added per action, so an index in titles is also an index in actions(). The
    // ASSERT above rules out an index of -1.
    menu->actions().at(titles.indexOf("CPU && GPU Max"))->trigger();
    ASSERT_EQ(editor->profile().curves.size(), curves + 1);
    EXPECT_EQ(editor->profile().curves.back().sensorID, "chip.max");
    EXPECT_TRUE(fixture.window.findChild<QComboBox*>("chipSourcePicker")->isVisible());
    EXPECT_EQ(fixture.window.findChild<QComboBox*>("chipSourcePicker")->currentText(), "CPU & GPU");

    // The target: on shows the defaults in the shown unit.
    auto* target = fixture.window.findChild<QCheckBox*>("targetToggle");
    // Sets a known start, so that the click turns the target on whatever the preset held.
    // setChecked does not emit clicked, so the switch-on itself goes through the same signals as a
    // user's click.
    target->setChecked(false);
    target->click();
    EXPECT_TRUE(fixture.window.findChild<QWidget*>("targetRow")->isVisible());
    EXPECT_EQ(fixture.window.findChild<TitledStepper*>("targetTempStepper")->title()->text(),
              qText(aimsForLabel(editor->profile().targetTemp->targetTemp, TemperatureUnit::fahrenheit)));
    EXPECT_EQ(fixture.window.findChild<QLabel*>("bandReadout")->text(),
              qText(bandReadout(editor->profile().targetTemp->band, TemperatureUnit::fahrenheit)));
}

TEST(ProfileEditorTest, Pictures)
{
    CoolingProfile profile = CoolingProfile::balanced().duplicated("Desk");
    profile.floorPercent = 20;
    // A target that is on suppresses the capped warning, so it has to be absent for the first
    // picture.
    profile.targetTemp.reset();
    profile.curves[0].sensorID = "cpu.max";
    // Topping out at 90 % shows the capped warning.
    profile.curves[0].points.back().percent = 90;
    Fixture fixture(profile);
    ProfileEditor* editor = fixture.editor;
    // A second curve, then back to the first with its middle point selected.
    emit fixture.window.findChild<QMenu*>("addSensorMenu")->aboutToShow();
    for (QAction* action : fixture.window.findChild<QMenu*>("addSensorMenu")->actions())
        if (action->text() == "Palm Rest")
            action->trigger();
    // Palm Rest off: its tab fades, and with the first curve topping out at 90 % the profile is
    // capped.
    fixture.window.findChild<QCheckBox*>("curveEnabledToggle")->click();
    fixture.window.findChild<QAbstractButton*>("curveTab0")->click();
    // Lets pending layout work finish, so that the visibility check and the pixel mapping of the
    // next gesture see the final geometry.
    QApplication::processEvents();
    EXPECT_TRUE(fixture.window.findChild<QWidget*>("cappedWarning")->isVisible());
    const auto& points = fixture.active().points;
    ASSERT_GE(points.size(), 2u);
    // A single value is a click right on the point, which selects it without moving it. The
    // numbers are copied into the list before the gesture can change the curve they come from.
    fixture.gesture({{points[1].temp, points[1].percent}});
    QApplication::processEvents();
    // The rows now showing differ from those at construction, so the height is taken from a fresh
    // size hint while the width stays at 600.
    fixture.window.resize(600, fixture.window.sizeHint().height());
    writePictures(&fixture.window, "profile-editor");

    editor->setUnit(TemperatureUnit::fahrenheit);
    // The target was reset at the start, so this one click turns it on and brings its row into the
    // second picture.
    fixture.window.findChild<QCheckBox*>("targetToggle")->click();
    QApplication::processEvents();
    fixture.window.resize(600, fixture.window.sizeHint().height());
    writePictures(&fixture.window, "profile-editor-fahrenheit-target");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
