/*
 * Exercises the real preset bar widget through clicks, context menus and wheel turns, and reads
 * back what it shows or emits. Some tests render a model straight into a bar of their own, which
 * isolates the widget. Others use a bar bound to a fixture controller, where a click changes the
 * controller and the bar catches up only after settling. The layout test deliberately checks
 * before the event loop runs, so where a wait stands matters. Several states are also written out
 * as pictures.
 */
#include "ui/presets/PresetBar.h"

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "desktop/TestApplication.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/ShownText.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/SidewaysStrip.h"
#include "ui/presets/PresetBarBinding.h"

#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// No preset is active and the time is fixed, so two models from here differ only by what canApply
// changes.
PresetBarModel barModel(bool canApply)
{
    PresetBarInput input;
    input.presets = Preset::builtIns(true);
    input.canApplyCustomPreset = canApply;
    input.hasLiveFans = true;
    input.hardwareControlReady = true;
    return makePresetBar(input, WallTime {} + 1000h);
}

TEST(PresetBarTest, ChipThatCannotApplyIgnoresClicksButOpensItsMenu)
{
    PresetBar bar;
    bar.resize(900, 48);
    bar.show();
    bar.render(barModel(false));
    PresetChip* quiet = bar.chip(Preset::quiet().id);
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(quiet->isApplyEnabled());
    EXPECT_TRUE(quiet->isEnabled()) << "a disabled widget would get no context menu";
    // The spy stays attached for the whole test, so the count of 1 after the click on Automatic
    // also confirms that Quiet never emitted.
    QSignalSpy applied(&bar, &PresetBar::applyRequested);
    QTest::mouseClick(quiet, Qt::LeftButton);
    EXPECT_EQ(applied.count(), 0);

    // The event is delivered directly and synchronously, so the menu can be read on the next line.
    // This relies on the chip opening its menu without blocking: a nested exec() would hold
    // sendEvent until the menu closed.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), quiet->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(quiet, &menuEvent);
    QMenu* menu = quiet->openedMenu();
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? "—" : shownText(action));
    EXPECT_EQ(titles, (QStringList {"Apply Temporarily", "—", "Duplicate & Edit…"}));
    menu->close();

    // Automatic can always apply.
    PresetChip* automatic = bar.chip(Preset::automatic().id);
    EXPECT_TRUE(automatic->isApplyEnabled());
    QTest::mouseClick(automatic, Qt::LeftButton);
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied[0][0].value<Preset>().id, Preset::automatic().id);
}

// Member order matters. The bridge is built from the fixture's controller, queue and clock, so the
// fixture must come first; destruction runs in reverse, taking the bar down before the bridge and
// the fixture.
struct BoundBar
{
    TestFixtureController fixture;
    ControllerBridge bridge {*fixture.controller, fixture.queue, fixture.queue.clock()};
    PresetBar bar;
    BoundBar()
    {
        bindPresetBar(bar, bridge);
        bar.resize(1000, 48);
        bar.show();
        settle();
    }
    // The fixture settles first, then Qt's loop gets a turn to handle pending events. Call it
    // after a change to the controller and before looking at the bar.
    void settle()
    {
        fixture.settle();
        QTest::qWait(0);
    }
    FanController& controller() { return *fixture.controller; }
};

TEST(PresetBarTest, DuplicatingTheActiveBuiltInOpensTheEditorOnTheCopyWhoseChipIsLast)
{
    BoundBar bound;
    bound.controller().apply(Preset::quiet(), true);
    bound.settle();
    // Buttons are found by object name, so renaming one in the widget makes this lookup return
    // null.
    auto* edit = bound.bar.findChild<QToolButton*>("editActivePreset");
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->toolTip(), "Duplicate & customize Quiet");
    EXPECT_EQ(edit->property("symbol").toString(), "doc.on.doc");

    // A list instead of a single name, so that the comparison below also fails if the editor is
    // requested twice.
    std::vector<std::string> lastChipWhenOpened;
    std::optional<Preset> opened;
    QObject::connect(&bound.bar, &PresetBar::editorRequested, [&](const std::optional<Preset>& preset) {
        opened = preset;
        // Read inside the handler because the order is the point: the copy's chip must already
        // stand last when the editor is requested, not merely after settling.
        lastChipWhenOpened.push_back(bound.bar.chips().back()->model().preset.name);
    });
    edit->click();
    bound.settle();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name, "Quiet Copy");
    EXPECT_EQ(opened->kind, Preset::Kind::custom);
    EXPECT_EQ(lastChipWhenOpened, (std::vector<std::string> {"Quiet Copy"}));
    ASSERT_EQ(bound.controller().customPresets().size(), 1u);

    // Its chip's menu deletes it at once.
    PresetChip* copy = bound.bar.chip(opened->id);
    // Opens the menu by direct call, as the event route is covered by the test above.
    copy->openMenu(copy->mapToGlobal(QPoint(4, 4)));
    ASSERT_TRUE(copy->openedMenu());
    for (QAction* action : copy->openedMenu()->actions())
        if (shownText(action) == "Delete")
            action->trigger();
    // Checked before settling on purpose: the controller drops the preset during the trigger
    // itself, while the chip is only expected to be gone after the next settle.
    EXPECT_TRUE(bound.controller().customPresets().empty());
    bound.settle();
    // Looked up by id again, since the old chip pointer may no longer be valid.
    EXPECT_FALSE(bound.bar.chip(opened->id));
}

TEST(PresetBarTest, ChipsAreKeptAcrossReadingsAndNewOpensAnEmptyEditor)
{
    BoundBar bound;
    PresetChip* automatic = bound.bar.chip(Preset::automatic().id);
    ASSERT_TRUE(automatic);
    EXPECT_TRUE(automatic->model().active) << "every fan automatic, nothing recorded";
    EXPECT_EQ(automatic->toolTip(), "Active preset");
    for (int i = 0; i < 5; ++i)
        bound.fixture.nextReading();
    bound.settle();
    // Compares pointers, not contents: the very same widget must survive five readings. A bar that
    // rebuilt its chips would lose a chip's open menu or a press in progress.
    EXPECT_EQ(bound.bar.chip(Preset::automatic().id), automatic);

    QSignalSpy opened(&bound.bar, &PresetBar::editorRequested);
    auto* create = bound.bar.findChild<QToolButton*>("newPreset");
    ASSERT_TRUE(create->isEnabled());
    create->click();
    ASSERT_EQ(opened.count(), 1);
    // An empty optional asks for a new preset, whereas duplicating sends the copy to edit.
    EXPECT_FALSE(opened[0][0].value<std::optional<Preset>>());
}

TEST(PresetBarTest, PicturesOfTheBarsStates)
{
    PresetBarInput input;
    input.presets = Preset::builtIns(true);
    // The kind is left at its default, which the bar treats as custom: the tooltip below says
    // "Edit", not "Duplicate & customize".
    Preset mine;
    mine.name = "Render & Export";
    input.presets.push_back(mine);
    input.activePresetID = mine.id;
    input.canApplyCustomPreset = true;
    input.hasLiveFans = true;
    input.hardwareControlReady = true;
    input.menuBarControlling = true;
    // Ends at 1000h while the bar is rendered for 990h, so the pending schedule still has ten
    // hours to run.
    input.pendingActivationSource = ActivationSource::weeklySchedule(Uuid::random(), "Nights", WallTime {} + 1000h);
    for (const char* name : {"Lunch", "Gym", "Late"})
        input.pausedSchedules.push_back({Uuid::random(), name, Preset::quiet().id, WallTime {}, true});
    PresetBar bar;
    bar.resize(1200, 48);
    bar.show();
    const PresetBarModel model = makePresetBar(input, WallTime {} + 990h);
    bar.render(model);
    EXPECT_TRUE(bar.findChild<QWidget*>("activationCapsule")->isVisible());
    EXPECT_EQ(bar.findChild<QToolButton*>("pausedMenu")->text(), "3 paused");
    EXPECT_EQ(bar.findChild<QToolButton*>("editActivePreset")->toolTip(), "Edit Render & Export");
    writePictures(&bar, "preset-bar-states");

    input.pendingActivationSource.reset();
    // Keeps only "Lunch". Rendering into the same bar then checks the change from the menu for
    // several schedules to the capsule for one.
    input.pausedSchedules.resize(1);
    TemporaryOverride override;
    override.presetName = "Quiet";
    // The deadline is 991h 30min against a render time of 990h, which leaves an hour and a half.
    override.expiry = TemporaryOverride::Deadline {WallTime {} + 990h + 90min};
    input.temporaryOverride = override;
    input.activationSource = ActivationSource::temporaryOverride();
    bar.render(makePresetBar(input, WallTime {} + 990h));
    EXPECT_TRUE(bar.findChild<QWidget*>("pausedCapsule")->isVisible());
    // The menu button must still exist, merely hidden, because the lookup result is used without a
    // null check.
    EXPECT_FALSE(bar.findChild<QToolButton*>("pausedMenu")->isVisible());
    // Searched inside pausedCapsule so that a button of the same name elsewhere in the bar cannot
    // be picked up.
    auto* resume = bar.findChild<QWidget*>("pausedCapsule")->findChild<QToolButton*>("capsuleAction");
    EXPECT_EQ(resume->text(), "Resume");
    EXPECT_EQ(resume->toolTip(), "Resume Lunch now");
    QSignalSpy resumed(&bar, &PresetBar::resumeRequested);
    resume->click();
    ASSERT_EQ(resumed.count(), 1);
    EXPECT_EQ(resumed[0][0].value<std::optional<Uuid>>(), input.pausedSchedules[0].ruleID);
    writePictures(&bar, "preset-bar-override");
}

// What a window shows right after a render, before the loop turns again (a picture, the first
// frame): every chip stands whole at its own size, one after another, also a chip added later.
TEST(PresetBarTest, NewChipsStandAtTheirFullSizeBeforeTheLoopTurns)
{
    PresetBarInput input;
    input.presets = Preset::builtIns(true);
    input.canApplyCustomPreset = true;
    input.hasLiveFans = true;
    input.hardwareControlReady = true;
    PresetBar bar;
    bar.resize(1200, 48);
    bar.show();
    const auto chipsStandWhole = [&bar](const char* when) {
        SCOPED_TRACE(when);
        // Starts at -1 so that a first chip at x = 0 passes. QRect::right() is the last pixel
        // inside, so a chip 80 wide at 0 ends at 79 and a neighbour at 80 passes, while one at 79
        // counts as overlapping.
        int right = -1;
        for (PresetChip* chip : bar.chips()) {
            SCOPED_TRACE(chip->model().preset.name);
            EXPECT_TRUE(chip->isVisible());
            EXPECT_EQ(chip->size(), chip->sizeHint());
            // Mapped into the strip's coordinates, because a chip's own position is relative to
            // its direct parent.
            const QRect placed(chip->mapTo(bar.chipStrip(), QPoint(0, 0)), chip->size());
            EXPECT_GT(placed.left(), right) << "after the chip before it";
            right = placed.right();
        }
        EXPECT_LT(right, bar.chipStrip()->width()) << "all in the strip at this width";
    };
    // No wait or settle may come between a render and its check, or a layout finished late by the
    // event loop would pass unnoticed.
    bar.render(makePresetBar(input, WallTime {} + 1000h));
    chipsStandWhole("first render");
    // The harder case: the bar is already on screen, and Qt does not make a child added to a
    // visible parent visible by itself at that moment.
    Preset mine;
    mine.name = "Render & Export";
    input.presets.push_back(mine);
    bar.render(makePresetBar(input, WallTime {} + 1000h));
    chipsStandWhole("a chip added");
    ASSERT_EQ(bar.chips().size(), input.presets.size());
}

// A wheel turned over the strip: `angle` in eighths of a degree, as a mouse reports it.
void turnWheel(QWidget* strip, QPoint angle)
{
    const QPointF at(strip->width() / 2.0, strip->height() / 2.0);
    // The pixel delta is empty, so only the angle can move the strip. One notch of a usual mouse
    // is 120, that is 15 degrees.
    QWheelEvent wheel(at, strip->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(strip, &wheel);
}

// Whether the whole chip shows between the strip's edges.
bool wholeInView(const SidewaysStrip* strip, const QWidget* chip)
{
    const QRect shown(chip->mapTo(strip, QPoint(0, 0)), chip->size());
    // right() is inclusive, hence the strict comparison: in a strip 600 wide, a chip ending at 599
    // is whole and one ending at 600 is cut.
    return shown.left() >= 0 && shown.right() < strip->width();
}

TEST(PresetBarTest, AtTheWindowsMinimumWidthEveryChipCanBeReached)
{
    PresetBarInput input;
    input.presets = Preset::builtIns(true);
    for (const char* name : {"Render & Export", "Video Calls", "Overnight Backup"}) {
        Preset mine;
        mine.name = name;
        input.presets.push_back(mine);
    }
    // Automatic is the first chip, so the strip starts at offset 0 with nothing hidden on the
    // leading side.
    input.activePresetID = Preset::automatic().id;
    input.canApplyCustomPreset = true;
    input.hasLiveFans = true;
    input.hardwareControlReady = true;
    PresetBar bar;
    bar.resize(840, 48); // the main window's least width
    bar.show();
    bar.render(makePresetBar(input, WallTime {} + 1000h));
    SidewaysStrip* strip = bar.chipStrip();
    ASSERT_GT(strip->overflow(), 0) << "the chips do not all fit";
    auto* leading = strip->findChild<QWidget*>("leadingFade");
    auto* trailing = strip->findChild<QWidget*>("trailingFade");
    EXPECT_FALSE(leading->isVisible());
    EXPECT_TRUE(trailing->isVisible()) << "more chips lie past the trailing edge";
    writePictures(&bar, "preset-bar-minimum-width");

    // A mouse's wheel turned down moves the chips along, as does a sideways one; up moves them back.
    turnWheel(strip, {0, -120});
    // One notch of 120 moves 30 pixels. The sideways notch adds another 30, and ten notches up go
    // well past the start, so the offset stops at 0.
    EXPECT_EQ(strip->offset(), 30);
    EXPECT_TRUE(leading->isVisible());
    turnWheel(strip, {-120, 0});
    EXPECT_EQ(strip->offset(), 60);
    turnWheel(strip, {0, 10 * 120});
    EXPECT_EQ(strip->offset(), 0);
    turnWheel(strip, {0, -100 * 120});
    EXPECT_EQ(strip->offset(), strip->overflow()) << "no further than the last chip";
    EXPECT_FALSE(trailing->isVisible());
    // Back to the start, so that the offset seen after the next render comes from revealing the
    // active chip and not from the wheel.
    turnWheel(strip, {0, 100 * 120});

    // The active chip comes into view when another preset becomes active, at either end.
    const Preset& last = input.presets.back();
    // The last preset is custom, so activating it also brings up the edit button, which Automatic
    // does not have.
    input.activePresetID = last.id;
    bar.render(makePresetBar(input, WallTime {} + 1000h));
    QTest::qWait(0); // the edit button appears beside the strip and narrows it
    EXPECT_TRUE(wholeInView(strip, bar.chip(last.id)));
    EXPECT_GT(strip->offset(), 0);
    writePictures(&bar, "preset-bar-minimum-width-last-active");
    input.activePresetID = Preset::automatic().id;
    bar.render(makePresetBar(input, WallTime {} + 1000h));
    QTest::qWait(0);
    EXPECT_TRUE(wholeInView(strip, bar.chip(Preset::automatic().id)));
    EXPECT_EQ(strip->offset(), 0);
    // A reading that leaves the active preset as it was keeps the strip where the user put it.
    turnWheel(strip, {0, -120});
    // Changes the model without touching the active preset. If each render revealed the active
    // chip, the strip would jump back to 0 instead of staying at 30.
    input.hasLiveFans = false;
    bar.render(makePresetBar(input, WallTime {} + 1000h));
    EXPECT_EQ(strip->offset(), 30);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
