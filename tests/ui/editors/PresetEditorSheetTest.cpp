/*
 * Drives the preset editor sheet through its real widgets. Each test opens the sheet, mostly from
 * a button of the bound preset bar, finds fields and buttons by object name, types and clicks as a
 * user would, and then reads the sheet's model or the FanController behind it. What is saved,
 * applied or closed is read after settle(), which first lets the controller's pending work run and
 * then the Qt event loop. Widgets found in a sheet belong to it, so they are looked up again
 * whenever a new sheet is opened.
 */
#include "ui/editors/PresetEditorSheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/SheetHost.h"
#include "ui/presets/PresetBar.h"
#include "ui/presets/PresetBarBinding.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The fixture controller ("Example Fan", helper connected) behind a window holding the bound
// preset bar and the window's sheet host, as the main window has them.
struct BarWithSheets
{
    // The order of these members matters. The bridge refers to the fixture's controller and queue,
    // and the bar and the sheet host use the window, so each follows what it needs. Destruction
    // runs backwards: the host goes before the window, and the window with its bar before the
    // bridge they are bound to.
    TestFixtureController fixture{true};
    ControllerBridge bridge{*fixture.controller, fixture.queue, fixture.queue.clock()};
    QWidget window;
    // Owned by the window as its parent, so it is never deleted here.
    PresetBar* bar = new PresetBar(&window);
    SheetHost sheets{&window};

    // With a second fan, the two run 1200 … 5700 and 1300 … 6500 rpm.
    explicit BarWithSheets(bool secondFan = false)
    {
        // The second fan is put into the poller's reading and published with nextReading before
        // the bar is bound, so the window starts out with both fans.
        if (secondFan) {
            std::vector<Fan>& fans = fixture.poller.reading.fans;
            fans.at(0).maxRPM = 5700;
            fans.push_back(Fan {1, "Right Fan", 1300, 6500, 2600, 2600, false});
            fixture.nextReading();
        }
        (new QVBoxLayout(&window))->addWidget(bar, 0, Qt::AlignTop);
        bindPresetBar(*bar, bridge, &sheets);
        window.resize(1000, 720);
        window.show();
        settle();
    }
    void settle()
    {
        // Two steps, because the controller's queue and Qt's events are separate: the first
        // finishes saves and applies, the second lets widgets be shown, laid out and closed.
        fixture.settle();
        QTest::qWait(0);
    }
    FanController& controller() { return *fixture.controller; }
    // Null when no sheet is open or another kind of sheet is, so this also serves as the test for
    // a closed editor.
    PresetEditorSheet* sheet() { return qobject_cast<PresetEditorSheet*>(sheets.current()); }
    // Searches within the open sheet and gives null without one. Most callers use the result at
    // once, so they assert first that a sheet is open.
    template <class T> T* find(const char* name) { return sheet() ? sheet()->findChild<T*>(name) : nullptr; }
    // The mode editor's pane on screen, by the kind it edits.
    QString shownKind()
    {
        const std::pair<const char*, const char*> panes[] = {{"automaticPane", "Auto"},
                                                             {"constantPane", "Fixed RPM"},
                                                             {"sensorPane", "Sensor Ramp"},
                                                             {"curvePane", "RPM Curve"},
                                                             {"profilePane", "Profile (%)"}};
        // A pane may exist while it is hidden, so being found is not enough. The result is empty
        // when no pane is visible, for instance before a newly made editor has been shown.
        for (const auto& [name, kind] : panes)
            if (auto* pane = find<QWidget>(name); pane && pane->isVisible())
                return kind;
        return {};
    }
};

TEST(PresetEditorSheetTest, NewFromTheBarSavesUnderTheTrimmedNameAndEscapeSavesNothing)
{
    BarWithSheets host;
    host.bar->findChild<QToolButton*>("newPreset")->click();
    ASSERT_TRUE(host.sheet());
    EXPECT_EQ(host.find<QLabel>("sheetTitle")->text(), "New Preset");
    EXPECT_FALSE(host.find<QWidget>("fanScope")->isVisible()) << "one fan";
    EXPECT_FALSE(host.find<QWidget>("presetDelete")->isVisible());
    // The fixture's fan is automatic, so a new preset starts with the custom profile and not with
    // the automatic pane.
    EXPECT_EQ(host.shownKind(), "Profile (%)");
    EXPECT_EQ(host.sheet()->model().editorDraft.kind, ModeDraft::Kind::profile);
    EXPECT_EQ(host.sheet()->model().editorDraft.profile.name, "Custom");
    EXPECT_TRUE(host.find<QCheckBox>("showInMenu")->isChecked());
    auto* save = host.find<QPushButton>("presetSave");
    auto* apply = host.find<QPushButton>("presetApply");
    // Qt takes a single & in a button's text as the mark of a shortcut key, so a literal one is
    // doubled.
    EXPECT_EQ(apply->text(), "Save && Apply") << "shown as \"Save & Apply\"";

    QLineEdit* name = host.find<QLineEdit>("presetName");
    // Blanks alone trim to an empty name, so both buttons must stay disabled.
    QTest::keyClicks(name, "   ");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(host.sheet()) << "Return clicks only an enabled Save";

    // Typed after the three blanks, so the field now holds "   Desk ". One visible character is
    // enough to enable both buttons.
    QTest::keyClicks(name, "Desk ");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(apply->isEnabled());
    writePictures(host.sheet(), "presetEditorNew");

    // The name is valid by now, so an empty preset list below shows that Escape discards the
    // draft, not that saving was blocked.
    QTest::keyClick(name, Qt::Key_Escape);
    host.settle();
    EXPECT_FALSE(host.sheet());
    EXPECT_TRUE(host.controller().customPresets().empty());

    host.bar->findChild<QToolButton*>("newPreset")->click();
    QTest::keyClicks(host.find<QLineEdit>("presetName"), "  Desk ");
    QTest::keyClick(host.find<QLineEdit>("presetName"), Qt::Key_Return);
    host.settle();
    EXPECT_FALSE(host.sheet());
    ASSERT_EQ(host.controller().customPresets().size(), 1u);
    const Preset saved = host.controller().customPresets().front();
    EXPECT_EQ(saved.name, "Desk");
    // Both assertions protect the line after them: at would throw without an entry for fan 0, and
    // as gives null for a mode that is not a profile.
    ASSERT_TRUE(saved.modes.count(0));
    ASSERT_TRUE(saved.modes.at(0).as<FanMode::Profile>());
    EXPECT_EQ(saved.modes.at(0).as<FanMode::Profile>()->profile.name, "Custom");
    EXPECT_FALSE(host.controller().isActive(saved)) << "Save alone applies nothing";
}

TEST(PresetEditorSheetTest, PerFanScopeMakesAFreshEditorForEachFan)
{
    BarWithSheets host(true);
    ASSERT_EQ(host.controller().liveFans().size(), 2u);
    // Only fan 0 gets a mode, so the second fan stays automatic. The two differ, and the sheet
    // opens in the per-fan scope.
    host.controller().setModes({{0, FanMode::Constant{3000}}}, true, false);
    host.settle();
    host.bar->findChild<QToolButton*>("newPreset")->click();
    ASSERT_TRUE(host.sheet());
    auto* scope = host.find<QWidget>("fanScope");
    ASSERT_TRUE(scope->isVisible());
    EXPECT_TRUE(host.find<QPushButton>("fanScope1")->isChecked()) << "fixed 3000 and automatic: per fan";
    EXPECT_TRUE(host.find<QWidget>("fanPicker")->isVisible());
    EXPECT_EQ(host.find<QPushButton>("fanPicker1")->text(), "Right Fan");
    EXPECT_EQ(host.shownKind(), "Fixed RPM");
    EXPECT_EQ(host.find<QLineEdit>("rpmField")->text(), "3000");

    // A QPointer turns null when its widget is destroyed. It is checked right after the click and
    // before settling, so the old editor must be gone by the time the click returns.
    QPointer<QWidget> first = host.sheet()->modeEditor();
    host.find<QPushButton>("fanPicker1")->click();
    EXPECT_FALSE(first) << "another fan gets a fresh editor";
    host.settle(); // a widget added to a shown layout shows on the next turn
    EXPECT_EQ(host.sheet()->model().editorFan.name, "Right Fan");
    EXPECT_EQ(host.shownKind(), "Fixed RPM") << "the shared mode replaced its automatic one";
    writePictures(host.sheet(), "presetEditorPerFan");

    // The second fan's broken profile blocks saving and names the fan in the footer.
    CoolingProfile broken = CoolingProfile::balanced().duplicated("Broken");
    for (SensorCurve& curve : broken.curves)
        curve.enabled = false;
    broken.targetTemp.reset();
    // The name is set first, so that a blank one cannot be the reason why Save is disabled. The
    // kind follows before the profile, since a profile counts only while the draft's kind is
    // profile.
    host.sheet()->dispatch(presetEditorAction::SetName{"Desk"});
    host.sheet()->dispatch(presetEditorAction::EditFan{1, modeDraftEdit::SetKind{ModeDraft::Kind::profile}});
    host.sheet()->dispatch(presetEditorAction::EditFan{1, modeDraftEdit::SetProfile{broken}});
    auto* status = host.find<QLabel>("sheetStatus");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), "Right Fan: Enable at least one sensor curve or a target temperature.");
    EXPECT_FALSE(host.find<QPushButton>("presetSave")->isEnabled());

    // "Copy All-Fan Draft" mends it; "All fans" hides the fan picker.
    host.find<QPushButton>("copySharedDraft")->click();
    // The shared draft still holds the fixed 3000 the sheet was opened with, so the copy replaces
    // the second fan's broken profile with a valid mode.
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(host.find<QPushButton>("presetSave")->isEnabled());
    host.find<QPushButton>("fanScope0")->click();
    EXPECT_FALSE(host.find<QWidget>("fanPicker")->isVisible());
    // The second fan was selected until now; in the all-fans scope the editor goes by the first
    // fan again.
    EXPECT_EQ(host.sheet()->model().editorFan.name, host.controller().liveFans()[0].name);
}

// Types a speed into the shown editor's field, as the user does.
void typeRPM(BarWithSheets& host, const char* rpm)
{
    auto* field = host.find<QLineEdit>("rpmField");
    // A failed assertion leaves just this helper, not the test that called it, and it needs a
    // function that returns void.
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Selects the old number so that the typed keys replace it and are not added to it.
    field->selectAll();
    QTest::keyClicks(field, rpm);
    // QLineEdit sends this signal on Return or when it loses the focus. Neither happens here, so
    // the test sends it to hand the number over.
    emit field->editingFinished();
}

TEST(PresetEditorSheetTest, AFixedSpeedForAllFansIsSavedWithinEachFansOwnRange)
{
    BarWithSheets host(true);
    // Both fans get the same mode, so the sheet opens in the all-fans scope and one field stands
    // for both.
    host.controller().setModes({{0, FanMode::Constant{3000}}, {1, FanMode::Constant{3000}}}, true, false);
    host.settle();
    host.bar->findChild<QToolButton*>("newPreset")->click();
    ASSERT_TRUE(host.sheet());
    ASSERT_TRUE(host.find<QPushButton>("fanScope0")->isChecked());
    typeRPM(host, "6000");
    // The field keeps 6000 although the first fan ends at 5700, because the second fan can still
    // run that fast.
    EXPECT_EQ(host.find<QLineEdit>("rpmField")->text(), "6000");
    QTest::keyClicks(host.find<QLineEdit>("presetName"), "Loud");
    host.find<QPushButton>("presetSave")->click();
    host.settle();
    ASSERT_EQ(host.controller().customPresets().size(), 1u);
    // The one typed 6000 is stored as 5700 for fan 0, its highest speed, and as 6000 for fan 1,
    // which reaches 6500.
    EXPECT_EQ(host.controller().customPresets().front().modes,
              (std::map<FanId, FanMode>{{0, FanMode::Constant{5700}}, {1, FanMode::Constant{6000}}}));
}

// Each fan's draft lives as long as the sheet: what was typed for a kind is there again after the
// kind, the fan and the kind again have changed.
TEST(PresetEditorSheetTest, AFansDraftKeepsWhatWasTypedAcrossKindsAndFans)
{
    BarWithSheets host(true);
    host.controller().setModes({{0, FanMode::Constant{3000}}}, true, false);
    host.settle();
    host.bar->findChild<QToolButton*>("newPreset")->click();
    ASSERT_TRUE(host.find<QPushButton>("fanScope1")->isChecked());
    typeRPM(host, "3333");
    // Leaves the fixed speed for another kind with 3333 typed in it; that number has to outlast
    // this change and the two changes of fan that follow.
    host.find<QAbstractButton>("modeKindSensorRamp")->click();
    EXPECT_EQ(host.shownKind(), "Sensor Ramp");
    host.find<QPushButton>("fanPicker1")->click();
    // Each change of fan builds a new editor, which is shown on the next turn of the event loop;
    // without this its pane would not count as visible.
    host.settle();
    host.find<QPushButton>("fanPicker0")->click();
    host.settle();
    EXPECT_EQ(host.shownKind(), "Sensor Ramp");
    host.find<QAbstractButton>("modeKindFixedRPM")->click();
    EXPECT_EQ(host.find<QLineEdit>("rpmField")->text(), "3333");

    // The other fan's draft is its own.
    host.find<QPushButton>("fanPicker1")->click();
    host.settle();
    // This is the shared speed the automatic second fan took over on opening, untouched by the
    // 3333 typed for the first.
    EXPECT_EQ(host.find<QLineEdit>("rpmField")->text(), "3000");
}

TEST(PresetEditorSheetTest, DuplicatedCopyIsSavedAppliedThenDeletedFromTheBar)
{
    BarWithSheets host;
    host.controller().apply(Preset::quiet(), true);
    host.settle();
    host.bar->findChild<QToolButton*>("editActivePreset")->click(); // "Duplicate & customize Quiet"
    host.settle();
    ASSERT_TRUE(host.sheet());
    EXPECT_EQ(host.find<QLabel>("sheetTitle")->text(), "Edit Preset");
    EXPECT_EQ(host.find<QLineEdit>("presetName")->text(), "Quiet Copy");
    EXPECT_TRUE(host.find<QWidget>("presetDelete")->isVisible());
    // The bar stores the copy before the sheet opens, so it exists although nothing has been saved
    // in the sheet yet. That is why the title says Edit and the delete button is there.
    ASSERT_EQ(host.controller().customPresets().size(), 1u);
    const Preset copy = host.controller().customPresets().front();

    host.find<QCheckBox>("showInMenu")->click();
    auto* apply = host.find<QPushButton>("presetApply");
    // Quiet is still the active preset at this point, so the button offers to apply the copy and
    // not to update it.
    EXPECT_EQ(apply->text(), "Save && Apply") << "shown as \"Save & Apply\"";
    apply->click();
    host.settle();
    EXPECT_FALSE(host.sheet());
    EXPECT_TRUE(host.controller().isActive(copy));
    // Unchecking the box put the copy's id into the popover's hidden set, which is also where the
    // next sheet reads the state of the box.
    EXPECT_EQ(host.controller().popoverConfig().hiddenPresetIDs, std::set<Uuid>{copy.id});

    // Now active and the user's own: the pencil edits it, and the sheet offers to update it.
    host.bar->findChild<QToolButton*>("editActivePreset")->click();
    ASSERT_TRUE(host.sheet());
    EXPECT_FALSE(host.find<QCheckBox>("showInMenu")->isChecked()) << "read from the popover";
    EXPECT_EQ(host.find<QPushButton>("presetApply")->text(), "Save && Update Active");
    host.find<QPushButton>("presetDelete")->click();
    host.settle();
    EXPECT_FALSE(host.sheet());
    EXPECT_TRUE(host.controller().customPresets().empty());

    // A built-in is not deleted, and the sheet closes all the same.
    ASSERT_TRUE(host.sheets.present(new PresetEditorSheet(host.bridge, PresetEditorRequest::edit(Preset::quiet()))));
    // This sheet was made directly for Quiet, because the pencil in the bar would have opened a
    // copy of it.
    host.find<QPushButton>("presetDelete")->click();
    host.settle();
    EXPECT_FALSE(host.sheet());
    // As many presets as there are built-ins for this hardware: Quiet is still among them, and no
    // custom preset was left behind.
    EXPECT_EQ(host.controller().allPresets().size(), Preset::builtIns(host.controller().hasChassisSensors()).size());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
