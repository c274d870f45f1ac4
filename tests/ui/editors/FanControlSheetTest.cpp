/*
 * Runs the fan control sheet against a fixture controller, first in a bare window with a sheet
 * host and at the end through the real main window. Clicks, typed text and dispatched edits change
 * the sheet's draft, and the controller's modes change when Apply is pressed. Readings travel the
 * other way, from the fixture's poller through the controller to the open sheet, and must not
 * disturb the draft. A changed reading takes effect with nextReading(), and the effects of Apply
 * are checked after settle(). A turn of the event loop then lets the widgets catch up or be
 * deleted.
 */
#include "ui/editors/FanControlSheet.h"

#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/CapsuleButton.h"
#include "ui/common/SegmentedControl.h"
#include "ui/common/TitledStepper.h"
#include "ui/common/ShellActions.h"
#include "ui/dashboard/FanCard.h"
#include "ui/dashboard/FanSpeedControls.h"
#include "ui/editors/FanModeEditor.h"
#include "ui/editors/CurveEditor.h"
#include "ui/editors/PercentCurveChart.h"
#include "ui/editors/ProfileEditor.h"
#include "ui/editors/RpmCurveChart.h"
#include "ui/editors/RpmPointsTable.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowBinding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A window with a sheet host over the fixture controller, whose reading has two fans.
struct SheetWindow
{
    // The order of these members matters: the bridge refers to the controller and the sheet to the
    // bridge. Destruction runs in reverse, so the window takes its widgets down while both still
    // exist.
    TestFixtureController fixture {true};
    ControllerBridge bridge {*fixture.controller, fixture.queue, fixture.queue.clock()};
    QWidget window;
    QWidget* content = new QWidget(&window);
    SheetHost* host = new SheetHost(content);
    // Turns null by itself when the sheet is deleted, which is how the tests see that it has
    // closed.
    QPointer<FanControlSheet> sheet;

    explicit SheetWindow(bool twoFans = true)
    {
        // The poller's reading is edited before nextReading() passes it on. With twoFans false,
        // the fixture's own fan is the whole list.
        auto& fans = fixture.poller.reading.fans;
        fans[0].maxRPM = 5700;
        if (twoFans)
            fans.push_back(Fan {1, "Right Fan", 1300, 6500, 2600, 2600, false});
        fixture.controller->setLiveDisplay(1, true);
        fixture.nextReading();
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        window.setGeometry(100, 100, 900, 720);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    FanControlSheet* open()
    {
        // Takes the first live fan, so a reading must have been delivered before; the constructor
        // sees to that. A test that needs another range or temperature has to send its reading
        // before this call, since the sheet keeps the fan as it was opened.
        sheet = new FanControlSheet(bridge, fixture.controller->liveFans().front());
        host->present(sheet);
        QTest::qWait(0);
        return sheet;
    }
    // Finds the segment by object name. The sheet has to be open and the name has to match, or
    // there is nothing to click.
    void choose(const char* segment) { sheet->findChild<QAbstractButton*>(segment)->click(); }
    QString text(const char* name) const { return sheet->findChild<QLabel*>(name)->text(); }
    // What the controller has applied, as opposed to the sheet's draft.
    const std::map<FanId, FanMode>& modes() const { return fixture.controller->modes(); }
};

TEST(FanControlSheetTest, FixedSpeedToAllFansInOneCall)
{
    SheetWindow w;
    FanControlSheet* sheet = w.open();
    EXPECT_EQ(sheet->width(), 640);
    EXPECT_EQ(w.text("sheetTitle"), "Example Fan — Control");
    EXPECT_EQ(w.text("sheetSubtitle"), "Measured: 2400 rpm · range 1200–5700 rpm");
    EXPECT_EQ(sheet->applyButton()->text(), "Apply to Example Fan");
    EXPECT_TRUE(sheet->editor()->pane(ModeDraft::Kind::automatic)->isVisible()) << "the fan has no mode: Auto";

    w.choose("modeKindFixedRPM");
    ASSERT_TRUE(sheet->editor()->pane(ModeDraft::Kind::constant)->isVisible());
    auto* slider = sheet->findChild<QSlider*>("speedSlider");
    // Counted from 1200 in steps of 50, 3456 is 45 whole steps and a bit, which gives 1200 + 2250
    // = 3450.
    slider->setValue(3456);
    EXPECT_EQ(sheet->draft().state().draft.rpm, 3450) << "the slider steps 50 rpm from the minimum";
    slider->setValue(slider->maximum());
    EXPECT_EQ(sheet->draft().state().draft.rpm, 5700) << "and reaches the maximum";
    sheet->findChild<QPushButton*>("rpmMinimum")->click();
    EXPECT_EQ(sheet->draft().state().draft.rpm, 1200);
    auto* field = sheet->findChild<QLineEdit*>("rpmField");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "6000");
    // Emitted by hand, so the commit does not depend on the field losing focus.
    emit field->editingFinished();
    // The draft may exceed this fan's 5700, and the percentage stops at 100. The higher value
    // matters once both fans are chosen, because the right one can reach it.
    EXPECT_EQ(sheet->draft().state().draft.rpm, 6000);
    EXPECT_EQ(w.text("rpmPercent"), "rpm (100%)");
    writePictures(sheet, "fan-control-sheet-fixed");

    w.choose("applyToAllfans");
    EXPECT_EQ(w.text("sheetTitle"), "All Fans — Control");
    EXPECT_EQ(sheet->applyButton()->text(), "Apply to All Fans");
    EXPECT_TRUE(w.modes().empty()) << "nothing is applied while the sheet is open";
    sheet->applyButton()->click();
    w.fixture.settle();
    // Gives the closed sheet a turn of the event loop to be deleted, without which the QPointer
    // below could still be set.
    QTest::qWait(0);
    // One Apply gives each fan its own limit: 6000 is cut to 5700 for the left one and kept for
    // the right one, which goes up to 6500.
    EXPECT_EQ(w.modes(), (std::map<FanId, FanMode> {{0, FanMode::Constant {5700}}, {1, FanMode::Constant {6000}}}));
    EXPECT_FALSE(w.sheet) << "Apply closes the sheet";
}

TEST(FanControlSheetTest, OnlyAnEnabledApplyChangesAnything)
{
    CoolingProfile empty = CoolingProfile::balanced().duplicated("Empty");
    for (SensorCurve& curve : empty.curves)
        curve.enabled = false;
    const struct
    {
        const char* what;
        bool blocked; // a profile that cannot run
        // Takes the window as an argument because a new one is made per case, after this table is
        // built.
        std::function<void(SheetWindow&)> close;
        bool stillOpen;
    } cases[] = {
        {"Return on a disabled Apply", true, [](SheetWindow& w) { QTest::keyClick(w.sheet, Qt::Key_Return); }, true},
        {"Cancel", false, [](SheetWindow& w) { w.sheet->cancelButton()->click(); }, false},
        {"Escape", false, [](SheetWindow& w) { QTest::keyClick(w.sheet, Qt::Key_Escape); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SheetWindow w;
        w.open();
        // Moves the draft away from the Auto it opened with, so that an accidental Apply would
        // leave a mode behind for the check on modes() to find.
        w.sheet->dispatch(ModeDraftEdit {modeDraftEdit::SetKind {ModeDraft::Kind::profile}});
        if (c.blocked) {
            w.sheet->dispatch(ModeDraftEdit {modeDraftEdit::SetProfile {empty}});
            EXPECT_FALSE(w.sheet->applyButton()->isEnabled());
            EXPECT_EQ(w.text("sheetStatus"), "Enable at least one sensor curve or a target temperature.");
        }
        c.close(w);
        // Both waits come before the checks: the first would let a wrongly sent mode arrive, the
        // second lets a closed sheet be deleted.
        w.fixture.settle();
        QTest::qWait(0);
        EXPECT_TRUE(w.modes().empty());
        EXPECT_EQ(bool(w.sheet), c.stillOpen);
    }
}

TEST(FanControlSheetTest, ReadingsAndOtherModeChangesLeaveTheDraftAlone)
{
    SheetWindow w(false);
    w.fixture.poller.reading.sensors[0].value = 78; // cpu.avg, the default sensor
    // Sent before the sheet opens, so the preview has 78 °C from the start.
    w.fixture.nextReading();
    FanControlSheet* sheet = w.open();
    EXPECT_FALSE(sheet->findChild<SegmentedControl*>("applyToSegments")->isVisible()) << "one fan: no choice";
    w.choose("modeKindSensorRamp");
    auto* start = sheet->findChild<TitledStepper*>("rampStart");
    start->upButton()->click();
    // One click is one degree. Starting from 51 lets the later checks tell this draft from a fresh
    // one.
    EXPECT_EQ(sheet->draft().state().draft.startTemp, 51);
    EXPECT_EQ(start->title()->text(), "51°C");
    ASSERT_TRUE(sheet->editor()->rampPreview()->model().now);
    EXPECT_EQ(sheet->editor()->rampPreview()->model().now->text, "Now 78°C");
    writePictures(sheet, "fan-control-sheet-ramp");

    // A rule switching presets, and a new reading, while the sheet is open.
    w.fixture.controller->setModes({{0, FanMode::Constant {2000}}}, false, false);
    w.fixture.poller.reading.fans[0].currentRPM = 3100;
    w.fixture.nextReading();
    QTest::qWait(0);
    EXPECT_EQ(w.text("sheetSubtitle"), "Measured: 3100 rpm · range 1200–5700 rpm") << "the header follows";
    EXPECT_EQ(sheet->draft().state().draft.kind, ModeDraft::Kind::sensor) << "the draft does not";
    EXPECT_EQ(sheet->draft().state().draft.startTemp, 51);
    sheet->applyButton()->click();
    w.fixture.settle();
    // Apply replaces the 2000 rpm set meanwhile with the draft's ramp: from the edited 51 to 80,
    // an end this test never touched.
    EXPECT_EQ(w.modes().at(0), FanMode(FanMode::Sensor {"cpu.avg", 51, 80}));
}

// The position is in the widget's own coordinates, and the event is delivered directly, so the
// handler has finished when this returns.
void mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// For a picture of a tall pane's lower part.
void scrollToEnd(FanControlSheet* sheet)
{
    // The maximum is known once the pane has been laid out, so call this after the event loop has
    // had a turn.
    QScrollBar* bar = sheet->findChild<QScrollArea*>("sheetScroll")->verticalScrollBar();
    bar->setValue(bar->maximum());
}

TEST(FanControlSheetTest, TheCurvePaneEditsTheDraftThroughTheCurveEditor)
{
    SheetWindow w(false);
    auto& reading = w.fixture.poller.reading;
    // The narrow range goes out with the reading before open(), so the sheet and its chart start
    // with 500…900 rather than the fixture's usual limits.
    reading.fans[0].minRPM = 500;
    reading.fans[0].maxRPM = 900;
    reading.sensors[0].value = 52; // cpu.avg, the default sensor
    w.fixture.nextReading();
    FanControlSheet* sheet = w.open();
    std::vector<CurvePoint> five;
    for (const auto& [temp, rpm] : std::vector<std::pair<double, double>> {{30, 500}, {40, 600}, {60, 700}, {70, 800}, {80, 900}})
        five.push_back({Uuid::random(), temp, rpm});
    // The points can be set while another kind is chosen; the curve pane then picks them up when
    // its editor is created.
    sheet->dispatch(ModeDraftEdit {modeDraftEdit::SetPoints {five}});
    w.choose("modeKindRPMCurve");
    QTest::qWait(0); // laid out
    CurveEditor* editor = sheet->editor()->curveEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->points(), five);
    auto* chart = editor->findChild<RpmCurveChart*>();
    ASSERT_TRUE(chart->chart().live);
    // 52 °C is 12 of the 20 degrees between the points at 40 and 60, so the speed is 600 + 0.6 ×
    // 100 = 660.
    EXPECT_EQ(chart->chart().live->text, "Now 52°C → 660 rpm");

    // A click placed through the chart's own mapping adds a point to the draft.
    ASSERT_TRUE(chart->mapping());
    const ChartPoint pixel = chart->mapping()->toPixel({47.6, 830});
    const QPoint click = QPointF(pixel.x, pixel.y).toPoint();
    mouse(chart, QEvent::MouseButtonPress, click);
    mouse(chart, QEvent::MouseButtonRelease, click);
    // Used up to the next edit; the later checks fetch the list from the draft again.
    const std::vector<CurvePoint>& points = sheet->draft().state().draft.points;
    ASSERT_EQ(points.size(), 6u);
    // The new point goes to the end of the draft's list, behind the one at 80 °C; sorting waits
    // until Apply.
    EXPECT_EQ(points.back().temp, 48);
    EXPECT_EQ(points.back().rpm, 850);
    EXPECT_EQ(editor->model().selection, points.back().id);
    writePictures(sheet, "fan-control-sheet-curve");
    scrollToEnd(sheet);
    writePictures(sheet, "fan-control-sheet-curve-table");

    // Typing in the table: a reading mid-entry re-renders the sheet, the field keeps its text and
    // focus, and the draft takes the value on Return.
    auto* table = editor->findChild<RpmPointsTable*>();
    // Found by the id of the 40 °C point, which stays the same while its temperature is edited.
    QLineEdit* temp = table->row(five[1].id)->findChild<QLineEdit*>("tempField");
    temp->setFocus();
    ASSERT_TRUE(temp->hasFocus());
    temp->selectAll();
    QTest::keyClicks(temp, "45.67");
    reading.sensors[0].value = 61;
    w.fixture.nextReading();
    QTest::qWait(0);
    // 61 °C is a tenth of the way from 60 to 70, so the speed is 700 + 0.1 × 100 = 710.
    EXPECT_EQ(chart->chart().live->text, "Now 61°C → 710 rpm") << "the live value reaches the editor";
    EXPECT_EQ(temp->text(), "45.67");
    EXPECT_TRUE(temp->hasFocus());
    EXPECT_EQ(sheet->draft().state().draft.points[1].temp, 40) << "nothing stored per keystroke";
    QTest::keyClick(temp, Qt::Key_Return);
    // Return is also the key for the default Apply button. Settling first gives a mode sent by
    // mistake time to show up in the check below.
    w.fixture.settle();
    EXPECT_TRUE(w.modes().empty()) << "Return commits the field, not the sheet";
    // Stored as typed, because 45.67 lies between the neighbours in temperature, 30 and the added
    // 48.
    EXPECT_DOUBLE_EQ(sheet->draft().state().draft.points[1].temp, 45.67);
    EXPECT_EQ(table->row(five[1].id)->findChild<QLineEdit*>("tempField"), temp) << "the same field";
    EXPECT_TRUE(temp->hasFocus());

    // Leaving the pane drops the editor's view state; the draft keeps the points.
    w.choose("modeKindFixedRPM");
    // The editor is destroyed with its pane, so editor, chart, table and temp from above must not
    // be used from here on.
    EXPECT_FALSE(sheet->editor()->curveEditor());
    w.choose("modeKindRPMCurve");
    ASSERT_TRUE(sheet->editor()->curveEditor());
    EXPECT_EQ(sheet->editor()->curveEditor()->points(), sheet->draft().state().draft.points);
    EXPECT_FALSE(sheet->editor()->curveEditor()->model().selection);
    sheet->applyButton()->click();
    w.fixture.settle();
    const auto* applied = std::get_if<FanMode::Curve>(&w.modes().at(0).value);
    ASSERT_TRUE(applied);
    ASSERT_EQ(applied->points.size(), 6u);
    // The draft holds 30, 45.67, 60, 70, 80, 48; the applied curve has 48 moved up to index 2,
    // before 60.
    EXPECT_DOUBLE_EQ(applied->points[1].temp, 45.67) << "sorted on Apply";
    EXPECT_EQ(applied->points[2].temp, 48);
}

TEST(FanControlSheetTest, TheProfilePaneEditsTheDraftThroughTheProfileEditor)
{
    SheetWindow w(false);
    FanControlSheet* sheet = w.open();
    w.choose("modeKindProfile(%)");
    ProfileEditor* editor = sheet->editor()->profileEditor();
    ASSERT_TRUE(editor);
    // The new editor's size reaches the sheet's scroll area over a few turns of the loop.
    for (int turn = 0; turn < 40 && editor->height() < editor->minimumSizeHint().height(); ++turn)
        QTest::qWait(5);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->profile(), sheet->draft().state().draft.profile);
    // The wait above gives up after 40 turns of 5 ms, so this check is what fails if the size
    // never arrives.
    EXPECT_GE(editor->height(), editor->minimumSizeHint().height()) << "a tall pane scrolls, never squeezed";
    ASSERT_TRUE(editor->chart()->model().now) << "the live sensors reach the editor";
    // A copy, since the next reading changes the model's text.
    const std::string nowBefore = editor->chart()->model().now->text;

    auto* floor = editor->findChild<QSlider*>("floorSlider");
    const double floorBefore = sheet->draft().state().draft.profile.floorPercent;
    floor->setValue(floor->value() + 2);
    // Also a copy, taken after the edit, so the checks after the reading compare against a fixed
    // value and not the draft with itself.
    const CoolingProfile edited = sheet->draft().state().draft.profile;
    EXPECT_GT(edited.floorPercent, floorBefore) << "the edit reaches the draft";
    EXPECT_EQ(edited, editor->profile());
    ASSERT_TRUE(editor->chart()->model().floorPercent) << "the floor rule";
    writePictures(sheet, "fan-control-sheet-profile");
    scrollToEnd(sheet);
    writePictures(sheet, "fan-control-sheet-profile-tuning");

    // A reading re-renders the editor and leaves the draft alone.
    w.fixture.poller.reading.sensors[0].value = 71;
    w.fixture.nextReading();
    QTest::qWait(0);
    // The changed text proves that the reading got through; without it the two checks below would
    // pass even if nothing had been re-rendered.
    EXPECT_NE(editor->chart()->model().now->text, nowBefore);
    EXPECT_EQ(sheet->draft().state().draft.profile, edited);
    EXPECT_EQ(editor->profile(), edited);
}

TEST(FanControlSheetTest, TheCardsControlOpensTheSheetAndApplyDrivesTheCard)
{
    TestFixtureController fixture {true};
    ControllerBridge bridge {*fixture.controller, fixture.queue, fixture.queue.clock()};
    // Declared after the fixture and the bridge so that it is destroyed before them. It is bound
    // before the first reading, which then brings the fan's card.
    MainWindow window;
    bindMainWindow(window, bridge, ShellActions {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    fixture.controller->setLiveDisplay(1, true);
    fixture.nextReading();
    QTest::qWait(0);
    ContentView& content = *window.content();
    auto* card = window.findChild<FanCard*>("fanCard-0");
    ASSERT_TRUE(card);
    auto* control = card->findChild<QPushButton*>("fanControlButton");
    ASSERT_TRUE(control->isEnabled());
    control->click();
    QTest::qWait(0);
    // Null when no sheet is open or when it is of another type, so the assertion covers both.
    auto* sheet = qobject_cast<FanControlSheet*>(content.sheets()->current());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(content.editingFan()->id, 0);

    sheet->findChild<QAbstractButton*>("modeKindFixedRPM")->click();
    auto* field = sheet->findChild<QLineEdit*>("rpmField");
    field->selectAll();
    // The keys go straight to the field without giving it focus, so the commit has to be signalled
    // by hand.
    QTest::keyClicks(field, "3000");
    emit field->editingFinished();
    // Sent to the sheet itself and not to the field, where Return would be taken as the end of
    // typing.
    QTest::keyClick(sheet, Qt::Key_Return); // the default button
    fixture.settle();
    // A fresh reading after the mode has settled, so the card is checked in the state it shows
    // with the new mode running.
    fixture.nextReading();
    QTest::qWait(0);
    EXPECT_FALSE(content.sheets()->current());
    EXPECT_FALSE(content.editingFan()) << "closing the sheet clears the editing fan";
    EXPECT_EQ(fixture.controller->modes().at(0), FanMode(FanMode::Constant {3000}));
    EXPECT_EQ(card->findChild<CapsuleButton*>("modeBadge")->text(), "FIXED");
    EXPECT_EQ(card->findChild<QLabel*>("fanStatus")->text(), "Requested 3,000 rpm");
    EXPECT_TRUE(card->slider()->isVisible());
    writePictures(card, "fan-card-fixed-applied");

    control->click();
    QTest::qWait(0);
    // Opening again makes a new sheet, and the old pointer is replaced because the first one was
    // closed. Its draft now comes from the stored mode instead of falling back to Auto.
    sheet = qobject_cast<FanControlSheet*>(content.sheets()->current());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->draft().state().draft.kind, ModeDraft::Kind::constant) << "opens on the fan's mode";
    EXPECT_EQ(sheet->draft().state().draft.rpm, 3000);
    sheet->cancelButton()->click();
    QTest::qWait(0);
    EXPECT_FALSE(content.sheets()->current());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
