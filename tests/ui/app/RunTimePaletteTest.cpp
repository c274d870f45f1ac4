// A desktop switching between light and dark while the application runs: every window, built in
// one palette, must show its texts and symbols in the other's colours afterwards, as if it had been
// built in it.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/composition/ApplicationUpdates.h"
#include "fakes/FakeHttpClient.h"
#include "fakes/TempFolder.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/app/AppOverFixture.h"
#include "ui/app/CorvaneApp.h"
#include "ui/crash/CrashReportWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarPanel.h"
#include "ui/shell/SettingsWindow.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Every window open: the tray panel and the settings window too.
struct RunningApp : AppOverFixture
{
    RunningApp()
    {
        finishLaunching();
        app->tray()->togglePanel();
        app->settingsWindow()->present();
        settle();
    }
};

// Restores the palette the tests started with however a test ends.
struct PaletteAfterwards
{
    QPalette start = QApplication::palette();
    ~PaletteAfterwards() { QApplication::setPalette(start); }
};

// The colours of `from` that `to` does not share: a text or symbol still in one of them missed
// the switch.
std::vector<QRgb> staleColours(const QPalette& from, const QPalette& to)
{
    std::vector<QRgb> stale;
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText, QPalette::Highlight}) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor old = from.color(group, role);
            if (old.rgb() != to.color(group, role).rgb() && old.rgb() != to.color(group, QPalette::WindowText).rgb() &&
                old.rgb() != to.color(group, QPalette::PlaceholderText).rgb())
                stale.push_back(old.rgb());
        }
    }
    return stale;
}

// The most opaque pixel of a symbol: its tint.
QColor inkOf(const QImage& image)
{
    QColor ink;
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > best) {
                best = pixel.alpha();
                ink = pixel;
            }
        }
    return ink;
}

QString pathOf(const QWidget* widget, const QWidget* window)
{
    QString path =
        widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (!up->objectName().isEmpty())
            path = up->objectName() + "/" + path;
    return path;
}

// Every label's text, every symbol label and every button's title and icon in `window`, none in a
// colour of the palette it was switched away from.
void expectNothingStale(QWidget* window, const QPalette& from, const QPalette& to)
{
    const std::vector<QRgb> stale = staleColours(from, to);
    const auto isStale = [&](const QColor& colour) {
        return colour.alpha() > 0 && std::find(stale.begin(), stale.end(), colour.rgb()) != stale.end();
    };
    int looked = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        SCOPED_TRACE(pathOf(label, window).toStdString() + " \"" + label->text().toStdString() + "\"");
        if (!label->pixmap().isNull()) {
            EXPECT_FALSE(isStale(inkOf(label->pixmap().toImage()))) << "symbol in the old tint";
            ++looked;
        } else if (!label->text().isEmpty()) {
            const QColor ink = label->palette().color(label->foregroundRole());
            EXPECT_FALSE(isStale(ink)) << "text in the old palette's " << ink.name().toStdString();
            ++looked;
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(pathOf(button, window).toStdString() + " \"" + button->text().toStdString() + "\"");
        if (!button->text().isEmpty()) {
            EXPECT_FALSE(isStale(button->palette().color(button->foregroundRole()))) << "title in the old colour";
        }
        if (!button->icon().isNull()) {
            const QImage icon = button->icon().pixmap(button->iconSize()).toImage();
            EXPECT_FALSE(isStale(inkOf(icon))) << "icon in the old tint";
        }
        ++looked;
    }
    EXPECT_GT(looked, 0) << "the window holds texts to look at";
}

TEST(RunTimePaletteTest, EveryWindowFollowsASwitchEachWayAndBack)
{
    PaletteAfterwards restore;
    const QPalette light = restore.start;
    const QPalette dark = darkPalette();
    const struct
    {
        const char* name;
        QPalette first;
        QPalette second;
    } starts[] = {{"started light", light, dark}, {"started dark", dark, light}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        switchDesktopPalette(start.first);
        RunningApp running;
        const struct
        {
            const char* name;
            QWidget* window;
        } windows[] = {{"main window", running.app->mainWindow()},
                       {"tray panel", running.app->menuBarPanel()},
                       {"settings", running.app->settingsWindow()}};
        for (const SettingsPane pane : allSettingsPanes) {
            SCOPED_TRACE(settingsPaneTitle(pane));
            running.app->settingsWindow()->view()->select(pane);
            QApplication::processEvents();
            switchDesktopPalette(start.second);
            for (const auto& window : windows) {
                SCOPED_TRACE(std::string(window.name) + ", switched once");
                expectNothingStale(window.window, start.first, start.second);
            }
            switchDesktopPalette(start.first);
            for (const auto& window : windows) {
                SCOPED_TRACE(std::string(window.name) + ", switched back");
                expectNothingStale(window.window, start.second, start.first);
            }
        }
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
