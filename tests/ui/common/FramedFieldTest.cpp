/*
 * Checks by pixels that text fields and steppers on the settings cards show a visible frame when
 * they lack focus. Rules and schedules are stored in the controller before the window is built, so
 * that the two panes have fields to show. For each palette and pane the window is grabbed once,
 * and every field found is compared with the card just to its left.
 */
#include "ui/common/FramedField.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QTest>

#include "app/shell/UpdateController.h"
#include "desktop/ControllerBridge.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/CardBackground.h"
#include "ui/shell/SettingsWindow.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The text fields and steppers of a pane that sit on a card, enabled, shown and without focus (a
// spin box's own text field counts as the spin box).
std::vector<QWidget*> unfocusedFieldsOnCards(QWidget* pane)
{
    std::vector<QWidget*> fields;
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        // A spin box contains a line edit of its own, which has no separate frame to judge;
        // skipping it by its parent keeps each stepper to one entry.
        const bool field = qobject_cast<QAbstractSpinBox*>(widget)
                           || (qobject_cast<QLineEdit*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget->parent()));
        // A focused or disabled field may be drawn differently, and a hidden one is not in the
        // picture, so none of them says anything about the normal frame.
        if (!field || !widget->isVisible() || !widget->isEnabled() || widget->hasFocus())
            continue;
        bool onCard = false;
        // The card may be several levels up, so the whole chain of parents is walked until a card
        // is found or the top is reached.
        for (QWidget* parent = widget->parentWidget(); parent && !onCard; parent = parent->parentWidget())
            onCard = qobject_cast<CardBackground*>(parent) != nullptr;
        if (onCard)
            fields.push_back(widget);
    }
    return fields;
}

// Rule names, schedule times and steppers on the Automation and Schedules cards: the middle of each
// field's leading edge stands apart from the card just before it, in light and in dark.
TEST(FramedFieldTest, AnUnfocusedFieldShowsItsFrameOnTheSettingsCardsInLightAndDark)
{
    const QPalette light = QApplication::palette();
    const struct
    {
        const char* name;
        QPalette palette;
    } palettes[] = {{"light", light}, {"dark", darkPalette()}};
    for (const auto& look : palettes) {
        SCOPED_TRACE(look.name);
        QApplication::setPalette(look.palette);
        ManualMainQueue queue;
        UpdateController updates([](const AppConfiguration&, SoftwareUpdaterDelegate&) { return nullptr; }, queue,
                                 [](auto done) { done(true); }, [](std::string) {});
        TestFixtureController fixture;
        // One named rule is enough to give the Automation pane a name field.
        AppTriggerRule trigger;
        trigger.id = Uuid::random();
        trigger.name = "Video Calls";
        trigger.presetID = Preset::quiet().id;
        fixture.controller->setAppTriggers({trigger});
        WeeklyScheduleRule nights;
        nights.id = Uuid::random();
        nights.name = "Nights";
        nights.presetID = Preset::quiet().id;
        nights.weekdays = {2, 3, 4, 5, 6};
        // Minutes are counted from midnight: the schedule runs from 1320 to 360, and an end below
        // the start means it passes midnight.
        nights.startMinute = 22 * 60;
        nights.endMinute = 6 * 60;
        fixture.controller->setWeeklySchedules({nights});
        // The current rules are read, altered and stored again, so the settings not named here
        // keep their values.
        PowerSourceRules power = fixture.controller->powerSourceRules();
        power.enabled = true;
        power.lowBatteryThreshold = 20;
        fixture.controller->setPowerSourceRules(power);
        fixture.settle();
        ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
        ScriptedDialogSeams seams;
        SettingsWindow window(bridge, updates, seams.seams());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const SettingsPane pane : {SettingsPane::automation, SettingsPane::schedules}) {
            SCOPED_TRACE(settingsPaneTitle(pane));
            window.view()->select(pane);
            // Selecting a pane can leave work queued in the fixture and in Qt; both are run before
            // the grab so that the fields are in place.
            fixture.settle();
            QApplication::processEvents();
            window.setFocus(); // no field holds the focus
            const QImage picture = window.grab().toImage();
            const std::vector<QWidget*> fields = unfocusedFieldsOnCards(window.view()->paneView());
            for (QWidget* field : fields) {
                SCOPED_TRACE(field->objectName().toStdString());
                // Half the height keeps the sample clear of rounded corners. The point is mapped
                // to the window because the picture covers all of it, and the card is read 3
                // pixels further left.
                const QPoint edge = field->mapTo(&window, QPoint(0, field->height() / 2));
                const QColor frame(picture.pixel(edge));
                const QColor card(picture.pixel(edge - QPoint(3, 0)));
                // On the 0 to 255 lightness scale, a frame of 195 on a card of 240 passes with 45,
                // while 210 fails with 30.
                EXPECT_GE(std::abs(frame.lightness() - card.lightness()), 40)
                    << "frame " << frame.name().toStdString() << " on " << card.name().toStdString();
            }
            // A minimum for each pane keeps the loop above from passing because it found few
            // fields or none.
            EXPECT_GE(fields.size(), pane == SettingsPane::automation ? 2u : 3u) << "fields to look at";
        }
    }
    QApplication::setPalette(light);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
