/*
 * Drives the settings panes through their real widgets and checks both what reaches the controller
 * and what the panes show afterwards. A click, key or menu action goes from the widget to the
 * controller. Settling then runs the queued tasks and lets the bridge redraw the sections
 * concerned, so a test settles before it reads widgets that depend on a change. Dialogs are
 * answered from a script and running apps come from a list the test fills. Selecting a pane builds
 * it anew, so a pane reference must not be used after another selection. Further tests measure
 * build time, reachability at large fonts, redraw counts and wording.
 */
#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "app/model/Preset.h"
#include "app/shell/UpdateController.h"
#include "desktop/ControllerBridge.h"
#include "desktop/TestApplication.h"
#include "fakes/TempFolder.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/SidewaysStrip.h"
#include "ui/settings/AlertRuleRow.h"
#include "ui/settings/AlertsAndLogsSettings.h"
#include "ui/settings/AlertsAndLogsSettingsModel.h"
#include "ui/settings/AppTriggerRow.h"
#include "ui/settings/GeneralSettings.h"
#include "ui/settings/MenuBarSettings.h"
#include "ui/settings/PaneForm.h"
#include "ui/settings/PowerSourceSettings.h"
#include "ui/settings/SettingsPaneServices.h"
#include "ui/shell/SettingsWindow.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The settings window over the fixture controller, with scripted seams; settle() runs the
// controller's tasks and the bridge's refresh.
struct SettingsFixture
{
    // Declaration order matters here: members go away in reverse, so the window is destroyed
    // before the seams, the updates and the bridge it was built on, and the bridge before the
    // controller and queue it refers to.
    TestFixtureController fixture{true};
    ControllerBridge bridge{*fixture.controller, fixture.queue, fixture.queue.clock()};
    // The updater factory yields no updater, and the asynchronous question is answered with true
    // at once, so the window can be built without a real update service.
    UpdateController updates{[](const AppConfiguration&, SoftwareUpdaterDelegate&) { return nullptr; }, fixture.queue,
                             [](auto done) { done(true); }, [](std::string) {}};
    ScriptedDialogSeams seams;
    // Read at the moment the seam is called, so a test may fill it long after the window was
    // built.
    std::vector<RunningAppInfo> running;
    std::unique_ptr<SettingsWindow> window;

    SettingsFixture()
    {
        // A local copy of the scripted seams, of which the app list alone is replaced. The lambda
        // holds this fixture's address, so the fixture must stay where it was constructed.
        DialogSeams dialogSeams = seams.seams();
        dialogSeams.userApps = [this] { return running; };
        window = std::make_unique<SettingsWindow>(bridge, updates, dialogSeams);
        // As the application binds it: the helper pane shows the fixture's helper.
        SettingsPaneServices services;
        services.helper = &fixture.helper;
        // Handed over before a test selects its first pane, so the panes built by those selections
        // can have the helper.
        window->view()->setPaneServices(services);
        window->show();
    }
    FanController& controller() { return *fixture.controller; }
    // Shows a pane, settles it and returns it as its concrete type. A type that does not match is
    // recorded as a failure here, close to the cause. The reference lasts until the next
    // selection.
    template <class Pane> Pane& select(SettingsPane pane)
    {
        window->view()->select(pane);
        settle();
        auto* shown = qobject_cast<Pane*>(window->view()->paneView());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    // Two rounds, because the Qt events handled in the first may put new work on the controller's
    // queue, and that work may in turn post events. With a single round a test could read widgets
    // that are one step behind.
    void settle()
    {
        fixture.settle();
        QApplication::processEvents();
        fixture.settle();
        QApplication::processEvents();
    }
};

// The pane scrolled to its end, for a second picture.
void scrollToEnd(SettingsFixture& f)
{
    // QScrollArea puts its widget inside a viewport, so the scroll area is the pane's grandparent,
    // not its parent.
    auto* scroll = qobject_cast<QScrollArea*>(f.window->view()->paneView()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // For a pane that fits its viewport the maximum equals the minimum, so nothing moves and the
    // second picture shows the same part as the first.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
}

// Searches all descendants for the object name and the type together. A miss is reported with the
// name that was looked for, which a bare null would not tell.
template <class Widget> Widget* find(QWidget* in, const char* name)
{
    auto* found = in->findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Picks an entry as a user would. Setting the index in code does not make QComboBox emit
// activated, so it is emitted by hand; a handler connected to that signal would otherwise never
// hear of the choice.
void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Finds an entry without opening the menu. Emitting aboutToShow first lets a menu that is filled
// on opening bring its entries up to date. The text must match exactly, doubled ampersands
// included, and null means the entry is not offered, which some tests expect.
QAction* actionTitled(QMenu* menu, const QString& title)
{
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Processor time used by the calling thread, in milliseconds: 2 s and 500000 ns give 2000.5. Time
// spent waiting or in other threads does not count, so only the difference of two calls on the
// same thread has a meaning.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr double paneBudgetMs = 150; // the sanitizers slow every allocation
#else
constexpr double paneBudgetMs = 30;
#endif

// `rules` app triggers and every alert template stand in for an installation's content.
void fillPanes(SettingsFixture& f, int rules)
{
    // The list is built whole and set in one call, replacing the triggers that were there, so a
    // second call with another count does not add to the first.
    std::vector<AppTriggerRule> triggers;
    for (int i = 0; i < rules; ++i) {
        AppTriggerRule rule;
        // Rows are looked up by id, so the generated rules need distinct ones.
        rule.id = Uuid::random();
        rule.name = "Rule " + std::to_string(i);
        rule.presetID = Preset::quiet().id;
        rule.bundleIDs = {"org.example.app" + std::to_string(i)};
        triggers.push_back(rule);
    }
    f.controller().setAppTriggers(triggers);
    // The default fan rule comes first. Each template is then added to the list the previous call
    // returned, so the result has to be assigned back or the additions would be lost.
    std::vector<AlertRule> alerts{AlertRule::defaultFanFault()};
    for (std::size_t i = 0; i < AlertRule::templates().size(); ++i)
        alerts = alertTemplateAdded(alerts, i, Uuid::random());
    f.controller().setAlertRules(alerts);
    // Settled here, so that the work caused by filling is done before the caller starts a clock.
    f.settle();
}

// Selects each pane and draws the window once, timing it, over `rules` app triggers.
void measurePanes(SettingsFixture& f, int rules, double budgetMs)
{
    // Filled once for all four panes; the loop below changes only which pane is shown.
    fillPanes(f, rules);
    for (const SettingsPane pane :
         {SettingsPane::general, SettingsPane::automation, SettingsPane::alertsLogs, SettingsPane::menuBar}) {
        SCOPED_TRACE(std::string(settingsPaneTitle(pane)));
        // Processor time of this thread, the best of three builds (each visit builds the pane
        // anew): a busy machine still slows one build through caches and page faults shared with
        // other work, and the first visit also pays for fonts and style caches every pane shares.
        double ms = std::numeric_limits<double>::infinity();
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Leaves the measured pane first. Were it still selected from the last attempt,
            // selecting it again would not be the fresh build that is to be timed.
            f.window->view()->select(SettingsPane::updates);
            // Outside the timed span: finishing the updates pane must not be charged to the pane
            // under test.
            f.settle();
            const double start = threadMilliseconds();
            f.window->view()->select(pane);
            // Grabbing renders at once, without waiting for the event loop, so layout and painting
            // fall between the two clock readings.
            f.window->grab(); // laid out, and what shows of it drawn once
            // Starting from infinity, the first attempt always sets the value and later ones can
            // only lower it.
            ms = std::min(ms, threadMilliseconds() - start);
        }
        std::printf("[ settings ] %s with %d app rules built in %.1f ms\n",
                    std::string(settingsPaneTitle(pane)).c_str(), rules, ms);
        EXPECT_LT(ms, budgetMs);
        auto* scroll = qobject_cast<QScrollArea*>(f.window->view()->paneView()->parentWidget()->parentWidget());
        // Without a scroll area around the pane, content taller than the view would be out of
        // reach.
        ASSERT_NE(scroll, nullptr);
        // The view keeps its size however many rules the pane holds; the extra length goes into
        // scrolling.
        EXPECT_EQ(f.window->view()->size(), QSize(740, 560));
    }
}

TEST(SettingsPanesTest, EveryPaneScrollsInTheFixedViewAndIsBuiltWithinItsBudget)
{
    SettingsFixture f;
    // The small set is measured first in the same fixture; the second call then replaces its rules
    // with the largest number allowed, under twice the limit: 60 ms, or 300 ms with the
    // sanitizers.
    measurePanes(f, 3, paneBudgetMs);
    // The most an installation can hold: a regression guard, not the budget.
    measurePanes(f, maxAppTriggerRules, 2 * paneBudgetMs);
}

// A control the user works: what must be reachable on every pane.
bool isControl(const QWidget* widget)
{
    // The abstract base classes take in their descendants: check boxes, push buttons and tool
    // buttons are abstract buttons, spin boxes are abstract spin boxes, and sliders as well as
    // scroll bars are abstract sliders.
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget);
}

// The controls of `pane` that its own parents cut off: each shown control lies whole inside every
// parent up to the pane, except inside a sideways strip, whose wheel brings every child in.
QStringList cutOffControls(QWidget* pane)
{
    // One entry per control that is cut off, so an empty list is the passing result and a failed
    // comparison prints the offenders.
    QStringList cut;
    for (QWidget* widget : pane->findChildren<QWidget*>()) {
        // Visibility is asked relative to the pane, so a control hidden on purpose, or inside a
        // hidden group, is skipped.
        if (!isControl(widget) || !widget->isVisibleTo(pane))
            continue;
        // The first walk only gathers what the control is nested in, and stops below the pane. A
        // strip or an outer control may sit several parents up, so the whole chain is seen before
        // deciding.
        bool inStrip = false;
        bool insideControl = false;
        for (QWidget* parent = widget->parentWidget(); parent && parent != pane; parent = parent->parentWidget()) {
            inStrip = inStrip || qobject_cast<SidewaysStrip*>(parent);
            // The line edit inside a spin box, for example, is a part of that spin box, which is
            // checked in its own right.
            insideControl = insideControl || isControl(parent);
        }
        if (inStrip || insideControl)
            continue;
        // The second walk includes the pane itself and stops there; what lies beyond it is the
        // scroll area's concern, which the caller checks through the scroll bars.
        for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
            // The control's rectangle in this parent's own coordinates. A button 80 wide at x 700
            // in a parent 740 wide would end at 780 and so count as cut off.
            const QRect within(widget->mapTo(parent, QPoint(0, 0)), widget->size());
            if (!parent->rect().contains(within)) {
                cut << QString("%1 \"%2\" in %3")
                           .arg(widget->objectName(), widget->property("text").toString(), parent->objectName());
                // The innermost parent that cuts the control is enough; going on would list the
                // same control again.
                break;
            }
            if (parent == pane)
                break;
        }
    }
    return cut;
}

// At a desktop font larger than the window was laid out for, every control of every pane can be
// reached: whole inside the pane, and the pane either inside the view or scrolled to by a bar that
// shows. The window grows with the font, as far as its screen has room (the offscreen screen is
// narrower and lower than the window at 14 pt).
TEST(SettingsPanesTest, EveryControlOfEveryPaneCanBeReachedAtALargeFont)
{
    // The application font is shared by the whole process, so a change left behind would alter the
    // layout in later tests.
    const QFont standard = QApplication::font();
    const struct Restore
    {
        QFont font;
        // Restored by a destructor, so it also happens when a failed ASSERT leaves the test early.
        // The settings fixture lives inside the loop and is gone by then.
        ~Restore() { QApplication::setFont(font); }
    } restore{standard};
    for (const qreal points : {11.0, 14.0}) {
        SCOPED_TRACE(testing::Message() << points << " pt");
        QFont large = standard;
        large.setPointSizeF(points);
        // Set before the fixture is made, so the window is constructed under the large font and
        // sizes itself by it.
        QApplication::setFont(large);
        SettingsFixture f;
        fillPanes(f, 3);
        // fillPanes adds triggers and alerts but no schedule, so one is added here to give the
        // panes that content too.
        WeeklyScheduleRule nights;
        nights.id = Uuid::random();
        nights.name = "Nights";
        nights.presetID = Preset::quiet().id;
        nights.weekdays = {2, 3, 4, 5, 6};
        // Minutes since midnight: 1320 to 360. The end lies before the start, so this is a span
        // across midnight.
        nights.startMinute = 22 * 60;
        nights.endMinute = 6 * 60;
        f.controller().setWeeklySchedules({nights});
        f.settle();
        const QSize view = f.window->view()->size();
        const QSize room = f.window->view()->room();
        // The size follows from the room on the screen and the font alone, and is compared with
        // the view's own calculation.
        EXPECT_EQ(view, SettingsView::sizeForFont(room));
        // 740 by 560 is taken as the size at 10 pt. At 11 pt that asks for 814 by 616, at 14 pt
        // for 1036 by 784, and each side may stop earlier at the room there is.
        EXPECT_GE(view.width(), std::min(qRound(740 * points / 10), room.width())) << "grown with the font";
        EXPECT_GE(view.height(), std::min(qRound(560 * points / 10), room.height()));
        // The available area leaves out what the desktop reserves, and the frame is counted on the
        // window's side, so the comparison is between what is really usable and what is really
        // covered.
        const QSize screen = f.window->screen()->availableGeometry().size();
        const QSize framed = f.window->frameGeometry().size();
        EXPECT_TRUE(framed.width() <= screen.width() && framed.height() <= screen.height())
            << framed.width() << "×" << framed.height() << " on a screen of " << screen.width() << "×"
            << screen.height();
        for (const SettingsPane pane : allSettingsPanes) {
            SCOPED_TRACE(std::string(settingsPaneTitle(pane)));
            f.window->view()->select(pane);
            f.settle();
            QWidget* shown = f.window->view()->paneView();
            auto* scroll = qobject_cast<QScrollArea*>(shown->parentWidget()->parentWidget());
            ASSERT_NE(scroll, nullptr);
            EXPECT_EQ(f.window->view()->size(), view) << "whatever pane is shown";
            // Comparing with an empty list, instead of asking whether it is empty, makes the
            // failure message name the controls and the parents that cut them.
            EXPECT_EQ(cutOffControls(shown), QStringList());
            const QSize viewport = scroll->viewport()->size();
            // Either the pane fits or the bar is on view. Width and height are judged separately,
            // since a pane may fit one way and not the other.
            EXPECT_TRUE(shown->width() <= viewport.width() || scroll->horizontalScrollBar()->isVisible())
                << shown->width() << " wide in " << viewport.width();
            EXPECT_TRUE(shown->height() <= viewport.height() || scroll->verticalScrollBar()->isVisible())
                << shown->height() << " high in " << viewport.height();
            // The file name carries size and pane, as in settings-11pt-alerts. Two panes get short
            // names of their own; the others use their title in lower case.
            writePictures(f.window.get(),
                          QString("settings-%1pt-%2")
                              .arg(points)
                              .arg(pane == SettingsPane::alertsLogs ? QString("alerts")
                                   : pane == SettingsPane::menuBar  ? QString("menu-bar")
                                                                    : qText(settingsPaneTitle(pane)).toLower()));
        }
    }
}

TEST(SettingsPanesTest, GeneralWritesEachChoiceOnce)
{
    SettingsFixture f;
    auto& pane = f.select<GeneralSettings>(SettingsPane::general);
    EXPECT_FALSE(find<QCheckBox>(&pane, "launchAtLogin")->isEnabled()) << "the test build may not register";
    // The first entry is half a second: stored as 0.5 here and shown as 500 ms further down.
    choose(find<QComboBox>(&pane, "samplingInterval"), 0);
    EXPECT_EQ(f.controller().updateInterval(), 0.5);
    choose(find<QComboBox>(&pane, "temperatureUnit"), 1);
    EXPECT_EQ(f.controller().unit(), TemperatureUnit::fahrenheit);
    auto* slider = find<QSlider>(&pane, "chartRefreshSlider");
    // The slider counts half seconds: position 20 is 10 s and position 3 is 1.5 s.
    slider->setSliderDown(true); // a drag through 10 s writes only where it ends
    slider->setValue(20);
    // While the slider is held, the controller still has its old 2 s, but the readout already
    // follows the handle.
    EXPECT_EQ(f.controller().chartRefreshInterval(), 2);
    EXPECT_EQ(find<QLabel>(&pane, "chartRefreshReadout")->text(), "10 s");
    slider->setValue(3);
    // Letting go is what writes the value, here the 3 set last, so the controller never gets the
    // 10 s passed on the way.
    slider->setSliderDown(false);
    EXPECT_EQ(f.controller().chartRefreshInterval(), 1.5);
    // After the refresh the labels come from the controller's values, so they show that the write
    // made the full round trip.
    f.settle();
    EXPECT_EQ(find<QLabel>(&pane, "chartRefreshReadout")->text(), "1.5 s");
    EXPECT_EQ(find<QComboBox>(&pane, "samplingInterval")->currentText(), "500 ms");
    find<QCheckBox>(&pane, "hideDockIcon")->click();
    EXPECT_TRUE(f.controller().hideDockIcon());
    writePictures(f.window.get(), "settings-general");
}

TEST(SettingsPanesTest, AutomationAddsRulesAndAppsAndKeepsTheFieldBeingTyped)
{
    SettingsFixture f;
    auto& pane = f.select<PowerSourceSettings>(SettingsPane::automation);
    EXPECT_TRUE(find<QLabel>(&pane, "appTriggersEmpty")->isVisible());

    // Power source: switching on, then the low-battery fallback.
    find<QCheckBox>(&pane, "powerSourceEnabled")->click();
    // Settling redraws the section with the rules switched on; the copy button is then judged in
    // its enabled surroundings, where the missing adapter preset is what keeps it off.
    f.settle();
    EXPECT_FALSE(find<QPushButton>(&pane, "copyAdapterToBattery")->isEnabled()) << "no adapter preset";
    choose(find<QComboBox>(&pane, "acPreset"), 2);
    EXPECT_EQ(f.controller().powerSourceRules().acPresetID, Preset::quiet().id);
    // Switching the fallback on fills in both of its values, a threshold of 20 and the automatic
    // preset, so it is never on without something to apply.
    find<QCheckBox>(&pane, "lowBatteryEnabled")->click();
    EXPECT_EQ(f.controller().powerSourceRules().lowBatteryThreshold, 20);
    EXPECT_EQ(f.controller().powerSourceRules().lowBatteryPresetID, Preset::automatic().id);
    f.settle();
    auto* threshold = find<QSpinBox>(&pane, "batteryThreshold");
    EXPECT_TRUE(threshold->isVisible());
    EXPECT_EQ(threshold->text(), "Battery threshold: 20%");
    // One step is five: 20 becomes 25.
    threshold->stepUp();
    EXPECT_EQ(f.controller().powerSourceRules().lowBatteryThreshold, 25);

    // A rule without running apps, then one with.
    find<QPushButton>(&pane, "addAppTrigger")->click();
    f.settle();
    ASSERT_EQ(f.controller().appTriggers().size(), 1u);
    const AppTriggerRule first = f.controller().appTriggers()[0];
    EXPECT_EQ(first.name, "App Rule 1");
    EXPECT_FALSE(first.enabled);
    // Filled after the row was made; the menu asks for the running apps when it is about to show,
    // so it sees them all the same.
    f.running = {{"org.gnome.Calculator", "Calculator", 1, {}}, {"org.mozilla.firefox", "Fire & Ice", 2, {}}};
    AppTriggerRow* row = pane.ruleRow(first.id);
    ASSERT_NE(row, nullptr);
    // In Qt a single ampersand in an action's text marks a mnemonic and is not drawn. The doubled
    // one makes the name appear as the app gave it.
    QAction* fire = actionTitled(row->addMenu(), "Fire && Ice");
    ASSERT_NE(fire, nullptr) << "an outside name, its & doubled";
    fire->trigger();
    f.settle();
    EXPECT_EQ(f.controller().appTriggers()[0].bundleIDs, std::vector<std::string>{"org.mozilla.firefox"});
    EXPECT_EQ(actionTitled(row->addMenu(), "Fire && Ice"), nullptr) << "apps in the rule are not offered again";

    // Typing keeps the row (and its focus) and writes once, on Return.
    auto* name = find<QLineEdit>(row, "ruleName");
    name->setFocus();
    // The count before typing. Keystrokes must leave it unchanged, since a redraw could disturb
    // the text being typed; Return then adds exactly one.
    const int renders = f.bridge.sectionRenders("appTriggers");
    // With the whole text selected, the first key replaces the old name instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, "Games");
    f.settle();
    EXPECT_EQ(f.bridge.sectionRenders("appTriggers"), renders);
    QTest::keyClick(name, Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.controller().appTriggers()[0].name, "Games");
    EXPECT_EQ(f.bridge.sectionRenders("appTriggers"), renders + 1);
    // The same pointer as before, which shows the row was updated in place and not rebuilt.
    EXPECT_EQ(pane.ruleRow(first.id), row);

    // "Choose App…": a desktop entry from the application folders, parsed, never run.
    TempFolder home;
    const std::filesystem::path folder = home.path() / "share/applications";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "org.example.Editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/false\n";
    // Points the application folders at the temporary one. The variable belongs to the whole
    // process, so it is removed as soon as the entry has been chosen.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((home.path() / "share").string()));
    // The answer has to be in place before the action is triggered, because the scripted dialog
    // replies from this list.
    f.seams.files.answers = {QString::fromStdString((folder / "org.example.Editor.desktop").string())};
    actionTitled(row->addMenu(), "Choose App…")->trigger();
    qunsetenv("XDG_DATA_HOME");
    f.settle();
    ASSERT_EQ(f.seams.files.calls.size(), 1u);
    // The dialog was offered the application folder under the data home first, the one created
    // above.
    EXPECT_EQ(f.seams.files.calls[0].open.folders.value(0), QString::fromStdString(folder.string()));
    const AppTriggerRule edited = f.controller().appTriggers()[0];
    // The id is the entry's file name without .desktop, added behind the app already there; the
    // display name comes from the Name line.
    EXPECT_EQ(edited.bundleIDs, (std::vector<std::string>{"org.mozilla.firefox", "org.example.Editor"}));
    EXPECT_EQ(edited.appNames.at("org.example.Editor"), "Editor");
    // Now that apps are running, a new rule starts with one of them and is switched on, unlike the
    // first.
    find<QPushButton>(&pane, "addAppTrigger")->click();
    f.settle();
    EXPECT_EQ(f.controller().appTriggers()[1].bundleIDs, std::vector<std::string>{"org.gnome.Calculator"});
    EXPECT_TRUE(f.controller().appTriggers()[1].enabled);
    writePictures(f.window.get(), "settings-automation");
    scrollToEnd(f);
    writePictures(f.window.get(), "settings-automation-rules");
}

TEST(SettingsPanesTest, AlertsEditInPlaceAndHistoryClearsOnlyWhenConfirmed)
{
    SettingsFixture f;
    // Two readings before the pane is opened, so there is fan history for the clearing steps
    // further down.
    f.fixture.nextReading();
    f.fixture.nextReading();
    auto& pane = f.select<AlertsAndLogsSettings>(SettingsPane::alertsLogs);
    QAction* job = actionTitled(pane.templateMenu(), "Job finished (CPU < 15% for 3 min)");
    ASSERT_NE(job, nullptr);
    job->trigger();
    f.settle();
    ASSERT_EQ(f.controller().alertRules().size(), 2u);
    AlertRule rule = f.controller().alertRules()[1];
    // 90 seconds is deliberately not a whole number of minutes. The stepper shows it as 1 min, and
    // one step up gives 2 min, stored as 120 seconds, not 150.
    rule.kind = AlertRule::JobFinished{AlertRule::JobMetric::cpu, 15, 90};
    // The controller takes the full list, so the first rule is passed along unchanged; the edited
    // one keeps its id and thereby its row.
    f.controller().setAlertRules({f.controller().alertRules()[0], rule});
    f.settle();
    AlertRuleRow* row = pane.ruleRow(rule.id);
    ASSERT_NE(row, nullptr);
    // The steppers of a row share one object name and are told apart by their parameter property,
    // so a search by name alone could return the wrong one.
    QSpinBox* minutes = nullptr;
    for (auto* box : row->findChildren<QSpinBox*>("alertStepper"))
        if (box->property("parameter").toInt() == static_cast<int>(AlertParameter::minutes))
            minutes = box;
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(minutes->text(), "For: 1 min");
    minutes->stepUp();
    EXPECT_EQ(std::get<AlertRule::JobFinished>(f.controller().alertRules()[1].kind).durationSeconds, 120);
    f.settle();
    EXPECT_EQ(pane.ruleRow(rule.id), row) << "kept by id";
    EXPECT_EQ(find<QLabel>(row, "alertRuleSummary")->text(), "CPU load ≤ 15% for 2 min after load");

    const std::string key = "fan.0";
    // Checked first, since clearing an empty history would prove nothing.
    ASSERT_FALSE(f.controller().history(key).samples.empty());
    // The click only raises a request, which stays pending until the test resolves it. False
    // leaves the samples alone and true removes them.
    find<QPushButton>(&pane, "clearHistory")->click();
    ASSERT_TRUE(f.seams.confirm.pending());
    EXPECT_EQ(f.seams.confirm.requests.back().confirmTitle, "Clear History");
    EXPECT_FALSE(f.controller().history(key).samples.empty()) << "asking clears nothing";
    f.seams.confirm.resolve(false);
    EXPECT_FALSE(f.controller().history(key).samples.empty());
    find<QPushButton>(&pane, "clearHistory")->click();
    f.seams.confirm.resolve(true);
    EXPECT_TRUE(f.controller().history(key).samples.empty());

    // A confirmation still open when the pane goes answers nothing.
    f.fixture.nextReading();
    // The reading just taken puts samples back after the clearing above. This request is then left
    // open while the pane it came from is replaced.
    find<QPushButton>(&pane, "clearHistory")->click();
    f.select<MenuBarSettings>(SettingsPane::menuBar);
    // Agreeing now must have no effect: the pane that asked is gone, and its samples have to
    // survive.
    f.seams.confirm.resolve(true);
    EXPECT_FALSE(f.controller().history(key).samples.empty());

    // A new pane with a new reference; the earlier one ended when the menu bar pane was selected.
    auto& logs = f.select<AlertsAndLogsSettings>(SettingsPane::alertsLogs);
    // One answer for two clicks: the first uses it up, and the second finds none, which stands for
    // a cancelled dialog.
    f.seams.files.answers = {QString("/tmp/tavelin logs")};
    find<QPushButton>(&logs, "chooseCSVFolder")->click();
    EXPECT_EQ(f.controller().csvLogging().directoryPath, "/tmp/tavelin logs");
    find<QPushButton>(&logs, "chooseCSVFolder")->click(); // cancelled: nothing changes
    EXPECT_EQ(f.controller().csvLogging().directoryPath, "/tmp/tavelin logs");
    f.controller().setUnit(TemperatureUnit::fahrenheit);
    actionTitled(logs.templateMenu(), "Hottest CPU > 95 °C")->trigger();
    f.settle();
    writePictures(f.window.get(), "settings-alerts-logs");
    scrollToEnd(f);
    writePictures(f.window.get(), "settings-alerts-logs-history");
}

// The stepper of one parameter in an alert rule's row.
LabelledStepper* alertStepper(AlertRuleRow* row, AlertParameter parameter)
{
    // Null when the row has no stepper for this parameter.
    for (auto* box : row->findChildren<LabelledStepper*>("alertStepper"))
        if (box->property("parameter").toInt() == static_cast<int>(parameter))
            return box;
    return nullptr;
}

TEST(SettingsPanesTest, RuleSteppersTakeTypedNumbersAndTheArrowKeys)
{
    SettingsFixture f;
    auto& pane = f.select<AlertsAndLogsSettings>(SettingsPane::alertsLogs);
    actionTitled(pane.templateMenu(), "Hottest CPU > 95 °C")->trigger();
    f.settle();
    const AlertRule added = f.controller().alertRules().back();
    // Reads the last rule afresh at each call, because the controller's rules change between
    // checks and a copy would go stale.
    const auto threshold = [&] {
        return std::get<AlertRule::TemperatureAbove>(f.controller().alertRules().back().kind).thresholdCelsius;
    };
    LabelledStepper* box = alertStepper(pane.ruleRow(added.id), AlertParameter::threshold);
    ASSERT_NE(box, nullptr);
    // Both ways in are needed for typing: the Tab key and a click.
    EXPECT_NE(box->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_NE(box->focusPolicy() & Qt::ClickFocus, 0);
    EXPECT_FALSE(box->findChild<QLineEdit*>()->isReadOnly());

    // What is typed over the label, committed with Return; the range is 40…115 °C.
    const struct
    {
        TemperatureUnit unit;
        const char* typed;
        // Stored in Celsius whatever unit was typed: 113 °F is (113 − 32) × 5 / 9 = 45. Fractions
        // round to whole degrees, and numbers outside the range go to its nearer end. The cases
        // run in order on one rule, so the 115 of the entries that change nothing is left over
        // from the case before them.
        double stored;
    } cases[] = {
        {TemperatureUnit::celsius, "45", 45},
        {TemperatureUnit::celsius, "Threshold: 50°C", 50},
        {TemperatureUnit::celsius, "47.6", 48},
        {TemperatureUnit::celsius, "500", 115},
        {TemperatureUnit::celsius, "-3", 40},
        {TemperatureUnit::celsius, "99999999999999999999", 115},
        {TemperatureUnit::celsius, "hot", 115},      // no number: nothing changes
        {TemperatureUnit::celsius, "60 or 70", 115}, // two numbers: nothing changes
        {TemperatureUnit::celsius, "", 115},
        {TemperatureUnit::fahrenheit, "113", 45}, // read in the unit shown
        {TemperatureUnit::fahrenheit, "Threshold: 212°F", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f.controller().setUnit(c.unit);
        f.settle();
        // Looked up again in each case, since a change of unit redraws the alert rules.
        box = alertStepper(pane.ruleRow(added.id), AlertParameter::threshold);
        box->selectAll();
        // A separate key press, because the empty case types nothing and the old text would
        // otherwise still be there on Return.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        f.settle();
        EXPECT_EQ(threshold(), c.stored);
        // Checked for refused entries as well: the text that was typed must give way to the label
        // of the value in force.
        EXPECT_EQ(box->text(), qText(alertStepperLabel(AlertParameter::threshold, box->value(), c.unit)))
            << "the label again after the entry";
    }

    // From 100 °C, the arrow keys step by one, the page keys by ten, within the range.
    f.controller().setUnit(TemperatureUnit::celsius);
    f.settle();
    box = alertStepper(pane.ruleRow(added.id), AlertParameter::threshold);
    const struct
    {
        Qt::Key key;
        // Each value follows from the one before, starting at 100. From 110 a page up would reach
        // 120 and stops at 115, where a further step up changes nothing.
        double stored;
    } keys[] = {{Qt::Key_Down, 99},    {Qt::Key_PageDown, 89}, {Qt::Key_Up, 90}, {Qt::Key_PageUp, 100},
                {Qt::Key_PageUp, 110}, {Qt::Key_PageUp, 115},  {Qt::Key_Up, 115}};
    for (const auto& k : keys) {
        QTest::keyClick(box, k.key);
        f.settle();
        EXPECT_EQ(threshold(), k.stored) << k.key;
    }
}

// A number typed into a stepper of step 5 lands on the nearest of its steps counted from its
// minimum, as the arrows then go on from it: the battery threshold (5…50) and the CSV file's
// largest size (5…500 MB).
TEST(SettingsPanesTest, ATypedNumberTakesTheSteppersNearestStep)
{
    SettingsFixture f;
    auto& automation = f.select<PowerSourceSettings>(SettingsPane::automation);
    find<QCheckBox>(&automation, "powerSourceEnabled")->click();
    find<QCheckBox>(&automation, "lowBatteryEnabled")->click();
    f.settle();
    // Minus one stands for no threshold; it lies outside the stepper's range, so it cannot be
    // mistaken for a stored value.
    const auto threshold = [&] { return f.controller().powerSourceRules().lowBatteryThreshold.value_or(-1); };
    const struct
    {
        const char* typed;
        // Steps are 5, 10, 15 and so on. 23 is nearer to 25 and 22 to 20, while 22.5 lies halfway
        // and goes up. 3 and 51 are outside the range and take its ends.
        std::int64_t stored;
    } thresholds[] = {{"23", 25}, {"22", 20}, {"22.5", 25}, {"Battery threshold: 7%", 5}, {"3", 5},
                      {"48", 50},  {"51", 50}, {"35", 35}};
    for (const auto& c : thresholds) {
        SCOPED_TRACE(c.typed);
        auto* box = find<QSpinBox>(&automation, "batteryThreshold");
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, c.typed);
        QTest::keyClick(box, Qt::Key_Return);
        f.settle();
        EXPECT_EQ(threshold(), c.stored);
        EXPECT_EQ(box->text(), QString("Battery threshold: %1%").arg(c.stored)) << "the step it took, shown";
    }
    // The last case left 35, so one step down must give 30.
    auto* box = find<QSpinBox>(&automation, "batteryThreshold");
    QTest::keyClick(box, Qt::Key_Down);
    f.settle();
    EXPECT_EQ(threshold(), 30) << "the arrows go on from the step";

    auto& logs = f.select<AlertsAndLogsSettings>(SettingsPane::alertsLogs);
    const struct
    {
        const char* typed;
        // The same rule over a longer range: 12 goes down to 10, 498 up to 500, 101 down to 100,
        // while 1000 and 1 take the ends.
        int stored;
    } sizes[] = {{"23", 25}, {"12", 10}, {"498", 500}, {"1000", 500}, {"Max file size: 101 MB", 100}, {"1", 5}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.typed);
        auto* size = find<QSpinBox>(&logs, "csvMaxFileSize");
        size->selectAll();
        QTest::keyClick(size, Qt::Key_Backspace);
        QTest::keyClicks(size, c.typed);
        QTest::keyClick(size, Qt::Key_Return);
        f.settle();
        EXPECT_EQ(f.controller().csvLogging().maxFileSizeMB, c.stored);
    }
    // From the 5 left by the last case, one step up gives 10.
    auto* size = find<QSpinBox>(&logs, "csvMaxFileSize");
    QTest::keyClick(size, Qt::Key_Up);
    f.settle();
    EXPECT_EQ(f.controller().csvLogging().maxFileSizeMB, 10);
}

TEST(SettingsPanesTest, MenuBarReadoutsAndTheirSources)
{
    SettingsFixture f;
    auto& pane = f.select<MenuBarSettings>(SettingsPane::menuBar);
    auto* sources = pane.findChild<QWidget*>("readoutFan");
    ASSERT_NE(sources, nullptr);
    EXPECT_TRUE(sources->isVisible()) << "the default layout lists fan speed";
    // The first entry is stored as fan index −1 and so is no particular fan's index.
    choose(find<QComboBox>(&pane, "readoutFan"), 0);
    EXPECT_EQ(f.controller().menuBarConfig().fanIndex, -1);
    QAction* custom = actionTitled(pane.addReadoutMenu(), "Specific sensor");
    ASSERT_NE(custom, nullptr);
    custom->trigger();
    f.settle();
    // New readouts go to the end of the list, so the order of adding is the order kept.
    EXPECT_EQ(f.controller().menuBarConfig().items.back(), MenuBarConfig::Readout::customSensor);
    auto* sensor = find<QComboBox>(&pane, "readoutSensor");
    EXPECT_TRUE(sensor->isVisible());
    EXPECT_EQ(sensor->count(), 2);
    EXPECT_EQ(sensor->currentIndex(), 0) << "cpu.avg";
    // Once it is in the layout the menu no longer offers it, so the same readout cannot be added
    // twice from here.
    EXPECT_EQ(actionTitled(pane.addReadoutMenu(), "Specific sensor"), nullptr);

    auto* sections = find<QWidget>(&pane, "popoverSections");
    auto rows = sections->findChildren<QCheckBox*>("rowShown");
    // An assertion that stops the test, because the rows are indexed up to 4 right below.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[4]->text(), "Presets && timers") << "an ampersand, not a mnemonic";
    rows[0]->click();
    // The configuration records what is hidden, not what is shown, so clearing a check mark adds
    // an entry to the set.
    EXPECT_EQ(f.controller().popoverConfig().hiddenSections.count(PopoverConfig::Section::fans), 1u);
    // Saved without an existing id, so a new preset is made; the returned copy is needed for the
    // id it was given.
    const Preset mine = f.controller().savePreset(std::nullopt, "Quiet & Cool", {}, false);
    // The new preset has no check box until the pane has redrawn, so the settle must come before
    // the search.
    f.settle();
    auto* presets = find<QWidget>(&pane, "popoverPresets");
    auto checks = presets->findChildren<QCheckBox*>("presetShown");
    ASSERT_FALSE(checks.isEmpty());
    // The automatic preset cannot be switched off in this list, and the preset just saved comes
    // last.
    EXPECT_FALSE(checks[0]->isEnabled()) << "Automatic";
    EXPECT_EQ(checks.back()->text(), "Quiet && Cool");
    checks.back()->click();
    EXPECT_EQ(f.controller().popoverConfig().hiddenPresetIDs.count(mine.id), 1u);
    f.settle();
    writePictures(f.window.get(), "settings-menu-bar");
    scrollToEnd(f);
    writePictures(f.window.get(), "settings-menu-bar-popover");
}

// Which sections of the four panes draw again after one change of the controller: a reading
// redraws only what shows live values.
TEST(SettingsPanesTest, EachChangeRedrawsOnlyTheSectionsThatReadIt)
{
    // The names under which the bridge counts redraws. A section missing here would go unnoticed
    // in the comparison below.
    const char* const sections[] = {"generalSettings", "powerSourceRules", "appTriggers",   "alertRules",
                                    "csvLogging",      "menuBarSettings",  "menuBarPreview"};
    const struct
    {
        const char* change;
        std::function<void(TestFixtureController&)> apply;
        // The exact set expected: a section that redraws needlessly fails the case just as one
        // that should have redrawn and did not.
        std::set<std::string> redrawn;
    } cases[] = {
        {"the same reading again", [](TestFixtureController& f) { f.nextReading(); }, {}},
        {"a sensor's temperature",
         [](TestFixtureController& f) {
             // Raises one sensor by three degrees before the reading is taken, so it differs from
             // the last and the live sections have something new to show.
             f.poller.reading.sensors[0].value += 3;
             f.nextReading();
         },
         {"menuBarSettings", "menuBarPreview"}},
        {"the temperature unit",
         [](TestFixtureController& f) { f.controller->setUnit(TemperatureUnit::fahrenheit); },
         {"generalSettings", "alertRules", "menuBarSettings", "menuBarPreview"}},
        {"a custom preset",
         [](TestFixtureController& f) { f.controller->savePreset(std::nullopt, "Mine", {}, false); },
         {"powerSourceRules", "appTriggers", "menuBarSettings"}},
        {"the logging folder",
         [](TestFixtureController& f) {
             // Changes one field of a copy and writes the whole configuration back, so the other
             // logging settings stay as they were.
             CSVLoggingConfig config = f.controller->csvLogging();
             config.directoryPath = "/tmp/elsewhere";
             f.controller->setCSVLogging(config);
         },
         {"csvLogging"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // A new controller, bridge and set of panes per case, so no change carries over into the
        // next one.
        TestFixtureController fixture(true);
        ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
        ScriptedDialogSeams seams;
        // All four panes are bound to one bridge side by side, without a window, which would show
        // a single pane at a time. They are declared after the bridge and therefore destroyed
        // before it.
        GeneralSettings general;
        bindGeneralSettings(general, bridge);
        PowerSourceSettings automation;
        bindPowerSourceSettings(automation, bridge, seams.seams());
        AlertsAndLogsSettings alerts;
        bindAlertsAndLogsSettings(alerts, bridge, seams.seams());
        MenuBarSettings menuBar;
        bindMenuBarSettings(menuBar, bridge);
        fixture.controller->setLiveDisplay(1, true); // the settings window on screen
        // Lets the first drawing of the panes finish before the counts are taken; otherwise it
        // would be credited to the change under test.
        fixture.settle();
        QApplication::processEvents();
        std::map<std::string, int> before;
        for (const char* section : sections)
            before[section] = bridge.sectionRenders(section);
        c.apply(fixture);
        fixture.settle();
        QApplication::processEvents();
        // Judged by whether a count moved, not by how far, so a section that draws twice for one
        // change still counts once.
        std::set<std::string> redrawn;
        for (const char* section : sections)
            if (bridge.sectionRenders(section) != before[section])
                redrawn.insert(section);
        EXPECT_EQ(redrawn, c.redrawn);
    }
}

// No text of any pane sends the user to a place this system does not have; where something is
// missing, the text says what.
TEST(SettingsPanesTest, NoPaneSendsTheUserToAPlaceThisSystemLacks)
{
    SettingsFixture f;
    // Matched as parts of the text with case respected, so a word counts wherever it stands within
    // a sentence.
    const char* nowhere[] = {"System Settings",     "Trash",  "Notification Center",
                             "Application Support", "Finder", "power logs"};
    for (const SettingsPane pane : allSettingsPanes) {
        SCOPED_TRACE(std::string(settingsPaneTitle(pane)));
        f.window->view()->select(pane);
        f.settle();
        // Tooltips are gathered along with the visible texts. Hidden labels are included too,
        // since the search does not ask about visibility, so messages for rare states are covered.
        QStringList texts;
        for (QLabel* label : f.window->view()->paneView()->findChildren<QLabel*>())
            texts << label->text() << label->toolTip();
        for (QAbstractButton* button : f.window->view()->paneView()->findChildren<QAbstractButton*>())
            texts << button->text() << button->toolTip();
        for (const QString& text : texts)
            for (const char* place : nowhere)
                EXPECT_FALSE(text.contains(QLatin1String(place))) << text.toStdString();
    }
    auto& alerts = f.select<AlertsAndLogsSettings>(SettingsPane::alertsLogs);
    // Compared as a whole, since the loop above only rules wording out; this makes sure the
    // message names what is missing.
    EXPECT_EQ(find<QLabel>(&alerts, "notificationsDenied")->text(),
              "No notification service is running on the session bus, so Tavelin's alerts cannot be shown.");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
