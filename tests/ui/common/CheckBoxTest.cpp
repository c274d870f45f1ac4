/*
 * Measures, in a picture of the settings window, whether the frame of an unchecked box stands out
 * from the card beneath it. Each pass sets a palette, builds the window, selects the pane and only
 * then grabs the picture, so the pixels belong to the look named in the trace. Two pixels per box
 * are then compared by lightness alone.
 */
#include "ui/common/CheckBox.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleOptionButton>
#include <QTest>

#include "app/shell/UpdateController.h"
#include "desktop/ControllerBridge.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/shell/SettingsWindow.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// An unchecked box on a card: the middle of its frame's leading edge against the card just before
// it, in the window's picture.
struct FrameAndCard
{
    QColor frame;
    QColor card;
};

FrameAndCard frameAndCard(QWidget* window, QCheckBox* box, const QImage& picture)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // The indicator's rectangle is in the box's own coordinates but the picture is of the whole
    // window, so the point is mapped before a pixel is read. An indicator at y 2 and 16 high gives
    // row 9.
    const QPoint edge = box->mapTo(window, QPoint(indicator.left(), indicator.center().y()));
    return {QColor(picture.pixel(edge)), QColor(picture.pixel(edge - QPoint(3, 0)))};
}

TEST(CheckBoxTest, AnUncheckedBoxShowsOnTheSettingsCardsInLightAndDark)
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
        ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
        ScriptedDialogSeams seams;
        SettingsWindow window(bridge, updates, seams.seams());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const SettingsPane pane : {SettingsPane::general}) {
            SCOPED_TRACE(settingsPaneTitle(pane));
            window.view()->select(pane);
            QApplication::processEvents();
            const QImage picture = window.grab().toImage();
            int looked = 0;
            for (QCheckBox* box : window.view()->paneView()->findChildren<QCheckBox*>()) {
                // A disabled box is meant to be faint; a checked one shows its mark.
                if (!box->isEnabled() || box->isChecked() || !box->isVisible())
                    continue;
                SCOPED_TRACE(box->objectName().toStdString());
                const FrameAndCard seen = frameAndCard(&window, box, picture);
                // Lightness runs from 0 to 255, and abs lets a darker frame count like a lighter
                // one: 180 on 240 passes with 60, 200 on 240 fails with 40.
                EXPECT_GE(std::abs(seen.frame.lightness() - seen.card.lightness()), 50)
                    << "frame " << seen.frame.name().toStdString() << " on " << seen.card.name().toStdString();
                ++looked;
            }
            // Without this, a pane whose boxes are all checked, disabled or hidden would pass with
            // nothing compared.
            EXPECT_GT(looked, 0) << "an unchecked box to look at";
        }
    }
    // The palette belongs to the whole application, so later tests in the same process would
    // otherwise inherit the dark one.
    QApplication::setPalette(light);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
