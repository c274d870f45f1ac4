/*
 * Drives the update settings pane through an UpdateController and a scripted updater. Clicks
 * travel from widget to controller to updater, and the updater's observer reports the automatic
 * setting back. The pane is bound first, then checked both before and after start(), which enables
 * its two controls.
 */
#include "ui/updates/UpdateSettings.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/shell/UpdateController.h"
#include "desktop/TestApplication.h"
#include "fakes/ManualMainQueue.h"
#include "qtsupport/TestPictures.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Only the wiring: an updater that can always check and remembers what it was asked.
class ScriptedUpdater final : public SoftwareUpdater
{
public:
    void startUpdater() override {}
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override
    {
        automatic = enabled;
        // Reports the stored value back. observeAutomaticChecks() must have run first, since
        // calling an empty std::function throws.
        observer(enabled);
    }
    void checkForUpdates() override { ++checks; }
    UpdaterSubscription observeCanCheckForUpdates(std::function<void(bool)> o) override
    {
        // Reports once, at subscription, and keeps no callback, because the answer here never
        // changes.
        o(true);
        return {};
    }
    UpdaterSubscription observeAutomaticChecks(std::function<void(bool)> o) override
    {
        // Stored, then called at once, so the subscriber learns the starting value without waiting
        // for a change. A second subscriber would replace the first.
        observer = std::move(o);
        observer(automatic);
        return {};
    }
    bool automatic = true;
    int checks = 0;
    std::function<void(bool)> observer;
};

TEST(UpdateSettingsTest, ControlsFollowTheController)
{
    ManualMainQueue queue;
    ScriptedUpdater* updater = nullptr;
    UpdateController controller(
        [&](const AppConfiguration&, SoftwareUpdaterDelegate&) {
            auto made = std::make_unique<ScriptedUpdater>();
            // Ownership leaves with the return, so this raw pointer is usable only as long as the
            // new owner keeps the updater.
            updater = made.get();
            return made;
        },
        queue, [](auto done) { done(true); }, [](std::string) {});
    UpdateSettings pane;
    bindUpdateSettings(pane, controller);
    auto* automatic = pane.findChild<QCheckBox*>("automaticUpdateChecks");
    auto* check = pane.findChild<QPushButton*>("checkForUpdates");
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_EQ(pane.findChild<QLabel*>("updateNote")->text().toStdString(), controller.note());

    AppConfiguration config;
    config.channel = AppConfiguration::Channel::production;
    config.feedURL = Url::parse("https://updates.example.com/feed.json");
    config.updatePublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    controller.start(config);
    // The test never runs the manual queue itself, so the controls must be up to date by the time
    // start() returns.
    EXPECT_TRUE(automatic->isEnabled());
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_EQ(pane.findChild<QLabel*>("updateNote")->text().toStdString(), controller.note());
    pane.resize(555, 240);
    writePictures(&pane, "updates-pane-running");

    automatic->click();
    // One click turns the initial true to false; reading the updater's own field shows that the
    // click went further than the checkbox.
    EXPECT_FALSE(updater->automatic);
    EXPECT_FALSE(automatic->isChecked());
    check->click();
    EXPECT_EQ(updater->checks, 1);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
