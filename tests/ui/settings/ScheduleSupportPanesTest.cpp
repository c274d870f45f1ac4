/*
 * Drives the Helper, Schedules, Support and Shortcuts panes as a user would, by clicks and keys,
 * and checks both the widgets and the FanController behind them. Edits go from a widget to the
 * controller, and its changes come back to the pane through a ControllerBridge or a direct
 * reference. That return trip is not immediate: tests first run the fixture's queue where the
 * controller has work pending, then settleViews() for Qt's events, and only then read the widgets.
 * Dialogs, clipboard, links and the helper are replaced by scripted objects that answer from
 * fields the test sets beforehand.
 */
#include <chrono>
#include <ctime>
#include <iostream>
#include <fstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/shell/UpdateController.h"
#include "fakes/ManualMainQueue.h"
#include "ui/settings/SettingsPaneServices.h"
#include "desktop/ControllerBridge.h"
#include "desktop/TestApplication.h"
#include "fakes/FakeHelperTransport.h"
#include "fakes/TempFolder.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/settings/GlobalShortcutsSettings.h"
#include "ui/settings/HelperSettings.h"
#include "ui/settings/SupportSettings.h"
#include "ui/settings/WeeklyScheduleSettings.h"
#include "ui/shell/SettingsWindow.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

void settleViews()
{
    // Handling one event can post another, such as a layout request after a text change, so a
    // single round may leave widgets half updated. This runs Qt's events only; work on a
    // ManualMainQueue has to be run by the test.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The settings view (740 × 560, sidebar and all) showing one of its panes as the window builds it.
struct SettingsHarness
{
    // The order of these members matters: updates holds on to the queue, and view is built from
    // updates and dialogs. Members are destroyed in reverse, so the view goes before what it
    // refers to.
    ManualMainQueue updatesQueue;
    UpdateController updates {[](const AppConfiguration&, SoftwareUpdaterDelegate&) { return nullptr; }, updatesQueue,
                              [](auto done) { done(true); }, [](std::string) {}};
    ScriptedDialogSeams dialogs;
    SettingsView view;
    SettingsHarness(ControllerBridge& bridge, SettingsPaneServices services)
        : view(bridge, updates, dialogs.seams())
    {
        // The services are handed over before the first select(), so that the panes find them when
        // they are built.
        view.setPaneServices(std::move(services));
        view.show();
    }
    template <class Pane> Pane* select(SettingsPane pane)
    {
        view.select(pane);
        settleViews();
        // The view may show the pane itself or wrap it in another widget, so the pane is looked
        // for in both places. The result is null when neither holds a Pane, which is why callers
        // assert on it first.
        QWidget* shown = view.paneView();
        if (auto* own = qobject_cast<Pane*>(shown))
            return own;
        return shown ? shown->findChild<Pane*>() : nullptr;
    }
};

// A bare window around one pane, for behaviour that needs a window but not the sidebar.
struct PaneWindow
{
    QWidget window;
    explicit PaneWindow(QWidget* pane)
    {
        // The room a pane has inside the settings view: its full size less the sidebar and one
        // more pixel of width.
        window.setFixedSize(SettingsView::fixedSize.width() - SettingsView::sidebarWidth - 1,
                            SettingsView::fixedSize.height());
        // The window now owns the pane and deletes it, so tests create panes with a plain new.
        // Reparenting comes before show(), as a child that was not hidden itself is then shown
        // along with its window.
        pane->setParent(&window);
        pane->setGeometry(window.rect());
        window.show();
        settleViews();
    }
};

QString visibleText(QWidget* root, const char* objectName)
{
    QStringList texts;
    // isVisibleTo() asks whether the label would show if root did, so the answer does not depend
    // on root being on screen. Several labels may share an object name; the visible ones are
    // joined line by line, and none gives an empty string.
    for (QLabel* label : root->findChildren<QLabel*>(objectName))
        if (label->isVisibleTo(root))
            texts << label->text();
    return texts.join('\n');
}

// With CVN_TEST_PICTURES set: the window with its sheet drawn where it stands, light and dark.
void writeSheetOverWindow(QWidget& window, QWidget& sheet, const QString& name)
{
    const QByteArray folder = qgetenv("CVN_TEST_PICTURES");
    if (folder.isEmpty())
        return;
    const auto compose = [&](const QString& suffix) {
        settleViews();
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 40));
        // The difference between the two top-left corners in global coordinates is the sheet's
        // place within the window's picture.
        painter.drawPixmap(sheet.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), sheet.grab());
        painter.end();
        picture.save(QString::fromUtf8(folder) + "/" + name + suffix);
    };
    compose("-light.png");
    // The palette belongs to the whole application, so it is put back afterwards; otherwise the
    // tests that follow would run dark.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(darkPalette());
    compose("-dark.png");
    QApplication::setPalette(light);
    settleViews();
}

// ---- Helper ----

struct HelperPaneFixture
{
    ManualMainQueue queue;
    MemoryPreferencesStore defaults;
    FakeHelperTransport helper {queue};
    std::unique_ptr<FanController> controller;
    std::unique_ptr<ControllerBridge> bridge;
    HelperPaneFixture()
    {
        FanController::Dependencies dependencies {defaults, helper, queue, queue.clock(), *Calendar::inTimeZone("UTC")};
        dependencies.channel = AppConfiguration::Channel::test;
        FanController::Options options;
        options.initialReading = TestFixtureController::reading();
        controller = std::make_unique<FanController>(std::move(dependencies), options);
        // The helper's answer comes through the queue, so the queue is run until idle here. Tests
        // then start with the helper connected, before the bridge and any pane exist.
        controller->checkHelper();
        queue.runUntilIdle();
        bridge = std::make_unique<ControllerBridge>(*controller, queue, queue.clock());
    }
    ~HelperPaneFixture()
    {
        // The bridge refers to the controller and goes first. The queue runs once more after both,
        // so that work still waiting in it ends while the queue, the helper and the preferences
        // are alive.
        bridge.reset();
        controller.reset();
        queue.runUntilIdle();
    }
};

// The Helper pane's side of the transport: installed until an uninstall succeeds.
class UninstallScript final : public HelperTransport
{
public:
    bool installed = true;
    std::optional<std::string> failure;
    bool isInstalled() const override { return installed; }
    // The message is dropped and its completion never runs. The controller talks to the fixture's
    // own FakeHelperTransport, so its checks do not depend on this one.
    void send(std::string, Completion) override {}
    std::optional<std::string> sendSync(const std::string&, std::optional<std::chrono::milliseconds>) override
    {
        return std::nullopt;
    }
    void disconnect() override {}
    Expected<void, std::string> install() override { return {}; }
    Expected<void, std::string> uninstall() override
    {
        // A set failure is returned and leaves installed as it was; only the path without one
        // marks the helper as gone.
        if (failure)
            return makeUnexpected(*failure);
        installed = false;
        return {};
    }
};

TEST(HelperSettingsTest, UninstallFailureOnlyReportsAndSuccessShowsNotInstalled)
{
    HelperPaneFixture fixture;
    ASSERT_EQ(fixture.controller->helperState(), HelperState(HelperStateConnected {}));
    // The pane removes through the controller's own transport: swap in the scripted one.
    UninstallScript transport;
    auto* pane = new HelperSettings;
    bindHelperSettings(*pane, *fixture.bridge, transport, true);
    PaneWindow shown(pane);
    auto* install = pane->findChild<QPushButton*>("installHelper");
    auto* uninstall = pane->findChild<QPushButton*>("uninstallHelper");
    EXPECT_EQ(install->text(), "Reinstall Helper…");
    EXPECT_TRUE(uninstall->isVisibleTo(pane));
    EXPECT_EQ(visibleText(pane, "helperStatus"), "Installed and running");

    transport.failure = "Automatic control could not be confirmed.";
    const std::string menuText = fixture.controller->menuBarText();
    // The failure reaches lastError() within the click, with no queue to run. The state stays
    // connected, because a failed removal leaves the helper where it was.
    uninstall->click();
    EXPECT_EQ(fixture.controller->lastError(), "Automatic control could not be confirmed.");
    EXPECT_EQ(fixture.controller->helperState(), HelperState(HelperStateConnected {}));
    EXPECT_TRUE(uninstall->isVisibleTo(pane));

    // Success: the check that follows finds the controller's helper gone.
    transport.failure.reset();
    // Two transports are in play: the pane uninstalls through the scripted one, while the
    // controller checks its own. Clearing only the first would leave the controller finding its
    // helper still installed.
    fixture.helper.installed = false;
    uninstall->click();
    fixture.queue.runUntilIdle();
    settleViews();
    EXPECT_EQ(fixture.controller->helperState(), HelperState(HelperStateNotInstalled {}));
    EXPECT_EQ(visibleText(pane, "helperStatus"), "Not installed");
    EXPECT_EQ(install->text(), "Install Helper…");
    EXPECT_FALSE(uninstall->isVisibleTo(pane));
}

TEST(HelperSettingsTest, PictureInTheSettingsWindow)
{
    HelperPaneFixture fixture;
    SettingsPaneServices services;
    services.helper = &fixture.helper;
    SettingsHarness shown(*fixture.bridge, services);
    ASSERT_NE(shown.select<HelperSettings>(SettingsPane::helper), nullptr);
    writePictures(&shown.view, "settings-helper");
}

TEST(HelperSettingsTest, IsolatedBuildDisablesButtonsAndExplains)
{
    HelperPaneFixture fixture;
    fixture.helper.installed = false;
    auto* pane = new HelperSettings;
    // With false as the last argument the install button stays in view but is disabled, and a note
    // tells the user why.
    bindHelperSettings(*pane, *fixture.bridge, fixture.helper, false);
    PaneWindow shown(pane);
    auto* install = pane->findChild<QPushButton*>("installHelper");
    EXPECT_EQ(install->text(), "Install Helper…");
    EXPECT_FALSE(install->isEnabled());
    EXPECT_FALSE(pane->findChild<QPushButton*>("uninstallHelper")->isVisibleTo(pane));
    EXPECT_TRUE(pane->findChild<QLabel*>("helperPreviewNote")->isVisibleTo(pane));
}

// ---- Schedules ----

WeeklyScheduleRule rule(const char* name, std::set<int> days, int start, int end)
{
    WeeklyScheduleRule r;
    r.id = Uuid::random();
    r.name = name;
    r.presetID = Preset::quiet().id;
    r.weekdays = std::move(days);
    r.startMinute = start;
    r.endMinute = end;
    return r;
}

QDateTime fixedNow()
{
    // In the rules' numbering this is day 6, at minute 14 × 60 + 30 = 870. Only the pane gets this
    // clock; the controller runs on its fixture's own, so "today" in the strip and the running
    // schedule are set separately.
    return QDateTime(QDate(2026, 12, 18), QTime(14, 30)); // a Friday
}

TEST(WeeklyScheduleSettingsTest, EditsKeepTheLastValidRuleUntilFixed)
{
    TestFixtureController fixture;
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    auto* pane = new WeeklyScheduleSettings(bridge, fixedNow);
    PaneWindow shown(pane);
    EXPECT_TRUE(pane->findChild<QLabel*>("schedulesEmpty")->isVisibleTo(pane));

    pane->findChild<QPushButton*>("addWeeklySchedule")->click();
    ASSERT_EQ(fixture.controller->weeklySchedules().size(), 1u);
    // A copy, so that it still holds the rule as first stored after the controller's list changes.
    const WeeklyScheduleRule stored = fixture.controller->weeklySchedules()[0];
    EXPECT_EQ(stored.name, "Schedule 1");
    settleViews();
    ScheduleRuleRow* row = pane->row(stored.id);
    ASSERT_NE(row, nullptr);
    auto* name = row->findChild<QLineEdit*>("scheduleName");
    EXPECT_EQ(name->text(), "Schedule 1");

    name->setFocus();
    name->selectAll();
    // Deleting the selected text leaves an empty name. The pane keeps that as a draft and writes
    // nothing, so the controller goes on with "Schedule 1".
    QTest::keyClick(name, Qt::Key_Backspace);
    settleViews();
    EXPECT_EQ(fixture.controller->weeklySchedules(), std::vector<WeeklyScheduleRule> {stored}) << "kept in force";
    EXPECT_EQ(visibleText(row, "scheduleNotice"), "Not saved — Enter a name for this schedule.");
    // The same pointer is expected, not just an equal row: a rebuilt row would take the focus and
    // the cursor away in the middle of typing.
    EXPECT_EQ(pane->row(stored.id), row) << "the row being typed in is kept";

    // Each letter is an edit of its own, and "F" is already a valid name. The row therefore has to
    // live through several writes here, not one.
    QTest::keyClicks(name, "Focus");
    settleViews();
    EXPECT_EQ(fixture.controller->weeklySchedules()[0].name, "Focus");
    EXPECT_EQ(visibleText(row, "scheduleNotice"), "");
    EXPECT_TRUE(name->hasFocus());

    // An invalid draft whose rule is dropped from elsewhere goes with it.
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    fixture.controller->setWeeklySchedules({});
    settleViews();
    EXPECT_TRUE(pane->drafts().drafts().empty());
    EXPECT_EQ(pane->row(stored.id), nullptr);
}

TEST(ScheduleRuleRowTest, EditsAreHandedOnAndTheDraftIsShown)
{
    ScheduleRuleRow row;
    std::vector<WeeklyScheduleRule> edits;
    // The row knows no controller. It reports what the user did as a complete changed rule, and
    // whoever listens decides whether to store and render it.
    QObject::connect(&row, &ScheduleRuleRow::edited, [&](const WeeklyScheduleRule& edit) { edits.push_back(edit); });
    WeeklyScheduleRule draft = rule("Night", {6}, 1320, 360);
    draft.presetID = Uuid::random(); // deleted since
    ScheduleRowContext context;
    context.presetAvailable = false;
    row.render(draft, context, Preset::builtIns(false));
    auto* preset = row.findChild<QComboBox*>("schedulePreset");
    EXPECT_EQ(preset->currentText(), "Unavailable preset");
    EXPECT_EQ(visibleText(&row, "scheduleNotice"),
              "Preset is unavailable on this Mac — choose another preset to activate this schedule.");
    EXPECT_TRUE(row.findChild<QLabel*>("scheduleOvernight")->isVisibleTo(&row));

    // A chip toggles its day in a copy; the row itself keeps showing its draft.
    const auto chips = row.findChildren<DayChip*>("dayChip");
    ASSERT_EQ(chips.size(), 7);
    EXPECT_EQ(chips[0]->accessibleName(), "Mon");
    EXPECT_EQ(chips[6]->accessibleName(), "Sun");
    // The chips run from Monday to Sunday while rules count from Sunday as 1, so chip 4 is day 6
    // and chip 6 is day 1.
    chips[4]->click(); // Friday off: no day left
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_TRUE(edits.back().weekdays.empty());
    chips[6]->click();
    // Nothing has rendered the first edit, so the row still works from {6}. Adding Sunday gives
    // {1, 6}; had the row kept its own edit, only {1} would be left.
    EXPECT_EQ(edits.back().weekdays, (std::set<int> {1, 6}));

    preset->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // the test sends it by hand. Index 1 is the first built-in preset while the deleted one is
    // being shown.
    emit preset->activated(1);
    EXPECT_EQ(edits.back().presetID, Preset::builtIns(false)[0].id);
    EXPECT_EQ(edits.back().weekdays, draft.weekdays) << "one field per edit";

    context.presetAvailable = true;
    draft.presetID = Preset::quiet().id;
    draft.enabled = false;
    // The same row is rendered again with another draft, so what the first one showed, such as the
    // notice, has to be cleared and not just added to.
    row.render(draft, context, Preset::builtIns(false));
    EXPECT_EQ(preset->currentText(), "Quiet");
    EXPECT_EQ(visibleText(&row, "scheduleNotice"), "");
    EXPECT_EQ(row.property("rowOpacity").toDouble(), 0.6);
    EXPECT_EQ(row.findChild<QCheckBox*>("scheduleEnabled")->accessibleName(), "Enable Night");
}

TEST(WeeklyScheduleSettingsTest, StripMergesConflictsAndMarksToday)
{
    TestFixtureController fixture;
    const WeeklyScheduleRule work = rule("Work", {2, 3, 4, 5, 6}, 540, 1020);
    const WeeklyScheduleRule late = rule("Late Night", {6}, 1320, 360);
    const WeeklyScheduleRule focus = rule("Focus", {6}, 960, 1380);
    fixture.controller->setWeeklySchedules({work, late, focus});
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    SettingsPaneServices services;
    services.scheduleClock = fixedNow;
    SettingsHarness shown(bridge, services);
    auto* pane = shown.select<WeeklyScheduleSettings>(SettingsPane::schedules);
    ASSERT_NE(pane, nullptr);
    fixture.settle(); // the strip is made once the window is on screen
    WeeklyOverviewStrip* strip = pane->strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->today(), 6);
    EXPECT_EQ(strip->minuteOfDay(), 870);
    // Friday: Work 16:00–17:00 and Late Night 22:00–23:00 overlap Focus; both marks stand apart.
    EXPECT_EQ(strip->conflicts().at(6), (std::vector<MinuteRange> {{960, 1020}, {1320, 1380}}));
    // Late Night ends on Saturday at 06:00, so day 7 has a segment from 0 although no rule names
    // that day.
    EXPECT_EQ(strip->segments().at(7).front().start, 0) << "the overnight part on Saturday";
    // The title counts pairs of rules: Work with Focus and Late Night with Focus. Work ends at
    // 1020, well before Late Night starts at 1320, so those two make no third.
    EXPECT_EQ(visibleText(pane, "overlapTitle"), "Overlapping schedules detected (2)");
    EXPECT_TRUE(pane->row(focus.id)->findChild<QWidget*>("scheduleOverlap")->isVisibleTo(pane));
    EXPECT_TRUE(pane->row(late.id)->findChild<QLabel*>("scheduleOvernight")->isVisibleTo(pane));
    EXPECT_FALSE(pane->row(focus.id)->findChild<QAbstractButton*>("scheduleMoveDown")->isEnabled()) << "the last";
    EXPECT_FALSE(pane->row(work.id)->findChild<QAbstractButton*>("scheduleMoveUp")->isEnabled()) << "the first";
    writePictures(&shown.view, "settings-schedules");
}

TEST(WeeklyScheduleSettingsTest, PauseAndResumeTheRunningOccurrence)
{
    TestFixtureController fixture;
    // The rule covers each day but its last minute, so it is due at nearly any time the fixture's
    // clock may show. 0 to 0 would not do, as equal times are invalid.
    const WeeklyScheduleRule always = rule("Always", WeeklyScheduleRule::allWeekdays(), 0, 1439);
    fixture.controller->setWeeklySchedules({always});
    // The controller has to take up the schedule before the pane is built, so that the pane starts
    // with a running occurrence and a pause button.
    fixture.settle();
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    auto* pane = new WeeklyScheduleSettings(bridge, fixedNow);
    PaneWindow shown(pane);
    ASSERT_TRUE(std::holds_alternative<ActivationSource::WeeklySchedule>(fixture.controller->activationSource().value));
    EXPECT_EQ(visibleText(pane, "occurrenceText"), "Active now: Always");
    auto* pause = pane->row(always.id)->findChild<QAbstractButton*>("schedulePause");
    ASSERT_TRUE(pause->isVisibleTo(pane));

    pause->click();
    fixture.settle();
    settleViews();
    EXPECT_EQ(visibleText(pane, "occurrenceText"), "Paused: Always");
    // Looked up only after the pause has settled, since this line belongs to a paused rule. Its
    // button resumes the schedule, and the checks below expect the controller's list of pauses to
    // be empty again.
    QWidget* paused = pane->findChild<QWidget*>("schedulePaused");
    ASSERT_NE(paused, nullptr);
    paused->findChild<QPushButton*>("occurrenceButton")->click();
    fixture.settle();
    settleViews();
    EXPECT_TRUE(fixture.controller->pausedSchedules().empty());
    EXPECT_EQ(visibleText(pane, "occurrenceText"), "Active now: Always");
}

TEST(WeeklyScheduleSettingsTest, PaneWithThirtyTwoRulesBuildsQuickly)
{
    TestFixtureController fixture;
    std::vector<WeeklyScheduleRule> rules;
    for (int i = 0; i < 32; ++i)
        rules.push_back(rule(("Rule " + std::to_string(i)).c_str(), {2 + i % 5}, i * 20, i * 20 + 60));
    fixture.controller->setWeeklySchedules(rules);
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    QWidget window;
    window.resize(555, 560);
    window.show();
    // The first pane of the run also loads fonts, styles and symbols; the figure is the next one.
    // Wall time depends on what else the machine runs; the processor time spent is printed too.
    QElapsedTimer timer;
    timer.start();
    // Built and deleted at once, so that fonts and styles are already loaded when the second pane
    // is timed.
    delete new WeeklyScheduleSettings(bridge, fixedNow, &window);
    const auto first = timer.restart();
    const std::clock_t cpuStart = std::clock();
    auto* pane = new WeeklyScheduleSettings(bridge, fixedNow, &window);
    pane->show();
    pane->adjustSize();
    const auto built = timer.elapsed();
    // std::clock() counts ticks of processor time for the whole process; dividing by
    // CLOCKS_PER_SEC gives seconds, and 1000 turns them into milliseconds. The times are only
    // printed: no limit is checked, so a slow machine cannot fail the test.
    const double cpu = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::cout << "Schedules pane with 32 rules: first built in " << first << " ms, then in " << built << " ms ("
              << cpu << " ms of processor time)\n";
    // Thirty-two is the limit for schedules, so Add is disabled until the deletion below brings
    // the list to 31.
    EXPECT_FALSE(pane->findChild<QPushButton*>("addWeeklySchedule")->isEnabled());
    pane->row(rules[0].id)->findChild<QAbstractButton*>("scheduleDelete")->click();
    settleViews();
    EXPECT_TRUE(pane->findChild<QPushButton*>("addWeeklySchedule")->isEnabled());
    EXPECT_EQ(fixture.controller->weeklySchedules().size(), 31u);
}

// ---- Support ----

class ScriptedDialogs final : public FileDialogs, public Clipboard, public UrlOpener, public Confirm
{
public:
    // An empty path stands for the user pressing Cancel, both here and in openFrom.
    std::optional<std::filesystem::path> saveTo;
    std::optional<std::filesystem::path> openFrom;
    QStringList suggested;
    QString clipboard;
    bool confirms = true;
    std::optional<QString> openFile(QWidget*, const OpenFileRequest&) override { return answer(openFrom); }
    std::optional<QString> chooseFolder(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const SaveFileRequest& request) override
    {
        // The suggested name is noted before the answer is given, so it can be checked after a
        // cancelled dialog too.
        suggested << request.suggestedName;
        return answer(saveTo);
    }
    void setText(const QString& text) override { clipboard = text; }
    QList<QUrl> opened;
    // The answer is given before ask() returns, so a click that asks for confirmation has already
    // acted on it when click() comes back.
    void ask(QWidget*, const ConfirmRequest&, std::function<void(bool)> done) override { done(confirms); }

protected:
    bool openWebAddress(const QUrl& url) override
    {
        opened << url;
        return true;
    }

private:
    static std::optional<QString> answer(const std::optional<std::filesystem::path>& path)
    {
        if (!path)
            return std::nullopt;
        return QString::fromStdString(path->string());
    }
};

struct SupportFixture
{
    TestFixtureController fixture {true}; // with a poller: the hardware report has something to say
    FanController& controller = *fixture.controller;
    ScriptedDialogs dialogs;
    TempFolder folder;
    // The result points to this fixture's dialogs, so the fixture must outlive a pane built with
    // it. The tests declare it first for that reason.
    SupportServices services()
    {
        SupportServices s;
        s.files = &dialogs;
        s.clipboard = &dialogs;
        s.urls = &dialogs;
        s.confirm = &dialogs;
        s.reportInputs = [] {
            SupportReportInputs inputs;
            inputs.osVersion = "Test OS 1";
            inputs.architecture = "arm64";
            inputs.machineName = "Test Mac";
            return inputs;
        };
        s.model = "Mac14/6";
        // A fixed time, a fixed model and an empty list of crashes keep the reports independent of
        // the machine that runs the tests.
        s.now = [] { return WallTime {}; };
        s.findCrashReports = [](WallTime) { return std::vector<CrashReport> {}; };
        return s;
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes)
    {
        const auto path = folder.path() / name;
        // The stream is a temporary and closes at the end of the statement, so the bytes are on
        // disk before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST(SupportSettingsTest, ReviewCopySaveAndTheirFailures)
{
    SupportFixture f;
    ControllerBridge bridge(f.controller, f.fixture.queue, f.fixture.queue.clock());
    SettingsPaneServices services;
    services.support = [&f] { return f.services(); };
    SettingsHarness shown(bridge, services);
    auto* pane = shown.select<SupportSettings>(SettingsPane::support);
    ASSERT_NE(pane, nullptr);
    writePictures(&shown.view, "settings-support");
    // services() leaves the support address unset, and the pane then shows that it is pending
    // instead of offering a link.
    EXPECT_TRUE(pane->findChild<QLabel*>("supportAddressPending")->isVisibleTo(pane));
    pane->findChild<QPushButton*>("reviewSupportReport")->click();
    ASSERT_NE(pane->sheet(), nullptr);
    EXPECT_EQ(pane->sheet()->size(), QSize(560, 420));
    // The first 46 characters are exactly this heading; what follows depends on the fixture's
    // data.
    EXPECT_EQ(pane->report()->substr(0, 46), "Tavelin support report (review before sharing)");
    writePictures(pane->sheet(), "settings-support-review");
    writeSheetOverWindow(shown.view, *pane->sheet(), "settings-support-with-review");

    auto* copy = pane->sheet()->findChild<QPushButton*>("copyReport");
    copy->click();
    EXPECT_EQ(f.dialogs.clipboard.toStdString(), *pane->report());
    EXPECT_EQ(copy->text(), "Copied");

    // Cancel is silent; a failed write is reported and the sheet stays.
    pane->sheet()->findChild<QPushButton*>("saveReport")->click();
    EXPECT_EQ(f.controller.lastError(), std::nullopt);
    // The folder "missing" is never created, so the file cannot be opened and the write fails.
    f.dialogs.saveTo = f.folder.path() / "missing" / "report.txt";
    pane->sheet()->findChild<QPushButton*>("saveReport")->click();
    EXPECT_EQ(f.controller.lastError(), "The support report could not be saved.");
    ASSERT_NE(pane->sheet(), nullptr);
    f.dialogs.saveTo = f.folder.path() / "report.txt";
    pane->sheet()->findChild<QPushButton*>("saveReport")->click();
    std::ifstream saved(*f.dialogs.saveTo);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), *pane->report());
    EXPECT_EQ(f.dialogs.suggested.last(), "Tavelin-support.txt");

    pane->sheet()->findChild<QPushButton*>("closeReview")->click();
    settleViews();
    EXPECT_EQ(pane->report(), std::nullopt);
    pane->reviewReport();
    EXPECT_EQ(pane->sheet()->findChild<QPushButton*>("copyReport")->text(), "Copy") << "a new review starts over";

    pane->saveHardwareReport();
    // The model is "Mac14/6", and its slash would split the file name into a folder and a file, so
    // a dash takes its place.
    EXPECT_EQ(f.dialogs.suggested.last(), "Tavelin-hardware-Mac14-6.json");
    f.controller.setLastError(std::nullopt);
    pane->showCrashReports();
    // Finding no crash is reported through lastError() too, as the pane's way of telling the user
    // something.
    EXPECT_EQ(f.controller.lastError(), "Tavelin hasn't crashed in the last 30 days.");

    // The review belongs to the pane: another pane and back, and it is gone.
    QPointer<QWidget> sheet = pane->sheet();
    shown.select<QWidget>(SettingsPane::general);
    EXPECT_TRUE(sheet.isNull());
    auto* again = shown.select<SupportSettings>(SettingsPane::support);
    EXPECT_EQ(again->report(), std::nullopt);
    EXPECT_EQ(again->sheet(), nullptr);
}

TEST(SupportSettingsTest, SupportLinkOpensOnlyWebAddresses)
{
    SupportFixture f;
    SupportServices services = f.services();
    services.supportURL = QUrl("https://example.com/support");
    auto* pane = new SupportSettings(f.controller, services);
    PaneWindow shown(pane);
    // With an address set the pending label is not made at all, so the search finds nothing rather
    // than a hidden label.
    EXPECT_EQ(pane->findChild<QLabel*>("supportAddressPending"), nullptr);
    pane->findChild<QPushButton*>("supportLink")->click();
    EXPECT_EQ(f.dialogs.opened, QList<QUrl> {QUrl("https://example.com/support")});

    EXPECT_TRUE(UrlOpener::isWebAddress(QUrl("http://example.com")));
    EXPECT_FALSE(UrlOpener::isWebAddress(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(UrlOpener::isWebAddress(QUrl("javascript:alert(1)")));
    // The scheme alone is not enough: an address without a host is refused as well.
    EXPECT_FALSE(UrlOpener::isWebAddress(QUrl("https://")));
}

TEST(SupportSettingsTest, ImportConfirmsOrReportsTheCodecsReason)
{
    SupportFixture f;
    auto* pane = new SupportSettings(f.controller, f.services());
    PaneWindow shown(pane);
    f.controller.savePreset(std::nullopt, "Mine", {}, false);
    // Exported with one custom preset and read back in, so the message has exactly one to count.
    const std::string onePreset = *f.controller.exportedFullConfig();
    f.dialogs.openFrom = f.write("one.json", onePreset);
    pane->importConfiguration();
    EXPECT_EQ(pane->importMessage(), "Imported configuration (1 custom preset).");
    EXPECT_EQ(visibleText(pane, "importMessage"), "Imported configuration (1 custom preset).");

    // 512 × 1024 is 524288, and this file is one byte longer. Blanks alone are no configuration
    // either, so the size has to be checked before the content for this message to appear.
    f.dialogs.openFrom = f.write("large.json", std::string(524289, ' '));
    pane->importConfiguration();
    EXPECT_EQ(f.controller.lastError(), "Configuration file exceeds the 512 KB safety limit.");
    EXPECT_EQ(pane->importMessage(), "Imported configuration (1 custom preset).") << "kept";

    f.dialogs.openFrom.reset();
    f.controller.setLastError(std::nullopt);
    pane->importConfiguration();
    EXPECT_EQ(f.controller.lastError(), std::nullopt) << "cancel is silent";
}

TEST(SupportSettingsTest, FactoryResetShowsProgressThenItsOutcome)
{
    SupportFixture f;
    QPointer<SupportSettings> pane = new SupportSettings(f.controller, f.services());
    PaneWindow shown(pane);
    auto* reset = pane->findChild<QPushButton*>("factoryReset");
    // Refused first: the click must then leave the reset unstarted.
    f.dialogs.confirms = false;
    reset->click();
    EXPECT_FALSE(pane->resettingDefaults());

    f.dialogs.confirms = true;
    reset->click();
    // The reset is still waiting in the fixture's queue, so the button can be seen in its progress
    // state; settle() then lets it finish.
    EXPECT_EQ(reset->text(), "Resetting…");
    EXPECT_FALSE(reset->isEnabled());
    f.fixture.settle();
    EXPECT_EQ(reset->text(), "Reset to Factory Defaults…");
    EXPECT_EQ(pane->importMessage(), "Settings reset to factory defaults.");

    // The pane may be gone before the reset ends: its outcome still reaches the controller.
    pane->startFactoryReset();
    // Deleting the pane also takes it out of its window, so the window does not delete it a second
    // time. The settle() that follows runs the rest of the reset with no pane, which must not
    // touch the deleted one.
    delete pane.data();
    f.fixture.settle();
    EXPECT_TRUE(pane.isNull());
}

// ---- Shortcuts ----

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    // sendEvent() delivers the key before it returns and leaves ownership with the caller, so an
    // event on the stack will do. No release follows, as the recorder acts on the press.
    QApplication::sendEvent(target, &down);
}

TEST(GlobalShortcutsSettingsTest, AddRecordRejectAndEndOnDeactivation)
{
    TestFixtureController fixture;
    FanController& controller = *fixture.controller;
    ControllerBridge bridge(controller, fixture.queue, fixture.queue.clock());
    SettingsHarness shown(bridge, {});
    auto* pane = shown.select<GlobalShortcutsSettings>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->findChild<QLabel*>("shortcutsEmpty")->isVisibleTo(pane));
    pane->addShortcut(0);
    pane->addShortcut(0);
    ASSERT_EQ(controller.globalShortcuts().size(), 2u);
    EXPECT_EQ(controller.globalShortcuts()[0].keyCode, 31u);
    // The second shortcut gets another key than the first, so two added in a row do not share one
    // combination.
    EXPECT_EQ(controller.globalShortcuts()[1].keyCode, 18u);
    settleViews();
    const Uuid id = controller.globalShortcuts()[1].id;
    ShortcutRow* row = pane->row(id);
    ASSERT_NE(row, nullptr);
    auto* recorder = row->findChild<QPushButton*>("shortcutRecorder");
    EXPECT_EQ(recorder->text(), "⌃⌥⌘1");

    recorder->click();
    EXPECT_EQ(recorder->text(), "Press shortcut…");
    // While recording, the application's global shortcuts are suspended, so that the keys pressed
    // reach the recorder. Each way out tried below has to lift this again: an accepted key, the
    // application losing its place in front, and the pane going away.
    EXPECT_TRUE(controller.shortcutsSuspended());
    // A refused key leaves the recording running: Shift alone does not count as a modifier here,
    // and the next press is judged afresh.
    press(recorder, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(visibleText(row, "shortcutStatus"), "Include ⌘, ⌥, or ⌃ with your key.");
    // Qt::MetaModifier reads as ⌘ here, as the message shows.
    press(recorder, Qt::Key_Q, Qt::MetaModifier);
    EXPECT_EQ(visibleText(row, "shortcutStatus"), "⌘Q is reserved for Quit — choose another combination.");
    writePictures(&shown.view, "settings-shortcuts");

    // Another window of the application is left alone.
    QLineEdit other;
    other.show();
    // A combination the recorder would accept, sent elsewhere: if it were taken from any window,
    // recording would end here and the check below would fail.
    press(&other, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_TRUE(pane->recorder().isRecording());

    press(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(controller.globalShortcuts()[1].keyCode, 40u);
    EXPECT_FALSE(controller.shortcutsSuspended());
    EXPECT_EQ(visibleText(row, "shortcutStatus"), "");

    recorder->click();
    QEvent deactivate(QEvent::ApplicationDeactivate);
    // Sent straight to the application object, where this event arrives when the user switches to
    // another program.
    QApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(pane->recorder().isRecording());
    EXPECT_FALSE(controller.shortcutsSuspended());

    recorder->click();
    shown.view.select(SettingsPane::general);
    EXPECT_FALSE(controller.shortcutsSuspended()) << "the pane went away while recording";
}

// The picker holds dividers between its groups: each item the user picks must store its own action,
// whatever row of the list it sits in.
TEST(GlobalShortcutsSettingsTest, EveryActionPickedIsTheActionStored)
{
    TestFixtureController fixture;
    FanController& controller = *fixture.controller;
    // A custom preset, so that the picker has an entry after the built-in ones.
    const Preset desk = controller.savePreset(std::nullopt, "Desk", {{0, FanMode::Constant{2500}}}, false);
    ControllerBridge bridge(controller, fixture.queue, fixture.queue.clock());
    SettingsHarness shown(bridge, {});
    auto* pane = shown.select<GlobalShortcutsSettings>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    pane->addShortcut(0);
    settleViews();
    const Uuid id = controller.globalShortcuts()[0].id;
    auto* picker = pane->row(id)->findChild<QComboBox*>("shortcutAction");
    ASSERT_NE(picker, nullptr);

    const std::pair<QString, ShortcutAction> expected[] = {
        {"Open Tavelin Window", ShortcutAction::openWindow()},
        {"Return to Automatic", ShortcutAction::automatic()},
        {"Apply Full Blast", ShortcutAction::fullBlast()},
        {"Preset: Quiet", ShortcutAction::applyPreset(Preset::quiet().id)},
        {"Preset: Balanced", ShortcutAction::applyPreset(Preset::balanced().id)},
        {"Preset: Performance", ShortcutAction::applyPreset(Preset::performance().id)},
        {"Preset: Desk", ShortcutAction::applyPreset(desk.id)},
    };
    // Picked in reverse, so that no pick leaves the stored action as the next one expects.
    for (auto it = std::rbegin(expected); it != std::rend(expected); ++it) {
        // Rows are found by their text because the dividers take up rows too: the place in the
        // list above is not the row in the picker.
        const int row = picker->findText(it->first);
        ASSERT_GE(row, 0) << it->first.toStdString();
        picker->setCurrentIndex(row);
        // setCurrentIndex() alone does not count as a user's choice, so activated() is sent with
        // the same row. The pane has to turn that row into an action without counting the
        // dividers.
        emit picker->activated(row);
        settleViews();
        ASSERT_EQ(controller.globalShortcuts().size(), 1u);
        EXPECT_EQ(controller.globalShortcuts()[0].action, it->second) << it->first.toStdString();
        EXPECT_EQ(picker->currentText(), it->first) << "the picker shows what is stored";
    }
}

TEST(GlobalShortcutsSettingsTest, LabelsFollowASwitchOfKeyboardLayout)
{
    TestFixtureController fixture;
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    SettingsPaneServices services;
    // The pane reads its labels from the same layout object that the test switches below.
    services.keyboardLayout = fixture.layout.get();
    SettingsHarness shown(bridge, services);
    auto* pane = shown.select<GlobalShortcutsSettings>(SettingsPane::shortcuts);
    ASSERT_NE(pane, nullptr);
    pane->addShortcut(0);
    pane->addShortcut(0);
    settleViews();
    ShortcutRow* row = pane->row(fixture.controller->globalShortcuts()[1].id);
    ASSERT_NE(row, nullptr);
    auto* recorder = row->findChild<QPushButton*>("shortcutRecorder");
    EXPECT_EQ(recorder->text(), "⌃⌥⌘1");

    // The shortcut keeps key code 18; only the character the layout gives for it changes, from 1
    // to &. The switch is announced through the fixture's queue, so that runs before the widgets
    // are settled.
    fixture.layout->switchTo({{18, "&"}}); // the key a French layout types "&" with
    fixture.settle();
    settleViews();
    EXPECT_EQ(recorder->text(), "⌃⌥⌘&");
}

// Readings arrive every second or two: the panes draw again only when what they show changed.
TEST(SettingsPaneSectionsTest, ReadingsDoNotRedrawThePanes)
{
    TestFixtureController fixture(true);
    fixture.controller->setWeeklySchedules({rule("Work", {2}, 540, 1020)});
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    WeeklyScheduleSettings schedules(bridge, fixedNow);
    GlobalShortcutsSettings shortcuts(bridge);
    HelperSettings helper;
    // Binding comes before the first settleViews(), so the first draw of the three panes is over
    // when the counts are taken.
    bindHelperSettings(helper, bridge, fixture.helper, true);
    settleViews();
    // The bridge counts the draws of each section by name; the order here is the one the indexes
    // below rely on: 0 schedules, 1 shortcuts, 2 helper.
    const auto renders = [&bridge] {
        return std::vector<int> {bridge.sectionRenders("schedulesPane"), bridge.sectionRenders("shortcutsPane"),
                                 bridge.sectionRenders("helperPane")};
    };
    const auto before = renders();
    // Both a fan speed and a sensor value change, so the new reading really differs from the last
    // one and is not passed over as equal.
    fixture.poller.reading.fans[0].currentRPM += 150;
    fixture.poller.reading.sensors[0].value += 3;
    fixture.nextReading();
    settleViews();
    EXPECT_EQ(renders(), before);

    fixture.controller->setWeeklySchedules({});
    settleViews();
    // Shows that the counters do move: removing the rule draws the schedules once, not several
    // times, and leaves the shortcuts alone.
    EXPECT_EQ(renders()[0], before[0] + 1);
    EXPECT_EQ(renders()[1], before[1]);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
