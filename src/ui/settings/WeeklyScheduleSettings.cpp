/*
 * Builds the Schedules pane and keeps it in step with the controller. Input observed through the
 * bridge arrives in render(), which refreshes the presets, their ids and the conflicts before the
 * strip, the occurrence lines, the overlap card and the rows are drawn from them. Edits go the
 * other way: a row's signal changes the drafts, and store() either writes the resulting list and
 * renders what it reads back, or only redraws the rows when there is no list to write. m_input is
 * the last rendered input, and the draft operations work against its stored list.
 */
#include "ui/settings/WeeklyScheduleSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/ControllerBridge.h"
#include "ui/common/CardBackground.h"
#include "ui/common/FormRow.h"
#include "ui/common/WhenWindowVisible.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int stripHeight = 158;

QString shortTime(WallTime at)
{
    // The time point is cut to whole milliseconds and read in the system's time zone. Only the
    // time of day is kept, so an end on the following day shows no date; the default locale
    // decides the form.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).time(), QLocale::ShortFormat);
}

// "Active now: …" or "Paused: …" with its end time and one button.
QWidget* occurrenceLine(const char* objectName, const QString& symbol, Tint symbolTint, const std::string& text,
                        WallTime endsAt, const QString& buttonTitle, const QString& buttonAccessibleName,
                        QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(objectName);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(formRowPadding + 2, 2 + 4, formRowPadding + 2, 2 + 4);
    row->setSpacing(8);
    row->addWidget(makeSymbolLabel(symbol, symbolTint, 14, line));
    QLabel* label = makeStyledLabel("occurrenceText", qText(text), theme::TextStyle::caption, Tint::primary, line,
                                    QFont::Medium);
    // The text's own width is ignored, so a long rule name cannot force the pane wider. The label
    // takes the spare width instead and may shrink to 40 pixels.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(40);
    row->addWidget(label, 1);
    row->addWidget(
        makeStyledLabel("occurrenceUntil", "until " + shortTime(endsAt), theme::TextStyle::caption, Tint::secondary, line));
    row->addSpacing(4);
    auto* button = new QPushButton(buttonTitle, line);
    button->setObjectName("occurrenceButton");
    button->setFont(theme::font(theme::TextStyle::caption));
    button->setAccessibleName(buttonAccessibleName);
    row->addWidget(button);
    return line;
}

} // namespace

// m_rows starts without a layout, because its layout is built further down, and is replaced there.
// Observation is set up last, since render() uses the widgets made before it.
WeeklyScheduleSettings::WeeklyScheduleSettings(ControllerBridge& bridge, WeeklyOverviewStrip::Now now, QWidget* parent)
    : QWidget(parent)
    , m_bridge(bridge)
    , m_now(std::move(now))
    , m_rows(nullptr, nullptr)
{
    setObjectName("weeklyScheduleSettings");
    QVBoxLayout* column = makePaneColumn(this);

    CardBackground* overview = addSection(column, "Weekly Overview",
                                          "Schedules run between App Triggers and Power Source rules. Overnight "
                                          "schedules automatically continue into the next day.",
                                          this, "overviewSection");
    // The strip is made by this callback and not here, so strip() can be null. The callback reads
    // the members when it runs, so a strip made late still starts with the data of the latest
    // render().
    m_stripHost = new WhenWindowVisible(
        stripHeight,
        [this](QWidget* host) {
            auto* strip = new WeeklyOverviewStrip(m_now, host);
            strip->setSchedule(m_input.stored, m_available, m_conflicts,
                               std::vector<ScheduleColor>(schedulePalette.begin(), schedulePalette.end()));
            return strip;
        },
        bridge.queue(), overview);
    m_stripHost->setContentsMargins(formRowPadding + 2, 2, formRowPadding + 2, 2);
    overview->contentLayout()->addSpacing(formRowPadding - 2);
    overview->contentLayout()->addWidget(m_stripHost);
    overview->contentLayout()->addSpacing(formRowPadding - 2);
    m_occurrences = new QWidget(overview);
    m_occurrences->setObjectName("scheduleOccurrences");
    auto* occurrences = new QVBoxLayout(m_occurrences);
    occurrences->setContentsMargins(0, 0, 0, 4);
    occurrences->setSpacing(0);
    overview->contentLayout()->addWidget(m_occurrences);

    m_overlapCard = addSection(column, {}, {}, this, "overlapSection");
    auto* overlaps = new QVBoxLayout;
    overlaps->setContentsMargins(formRowPadding + 2, 2 + formRowPadding, formRowPadding + 2, 2 + formRowPadding);
    overlaps->setSpacing(4);
    // renderOverlaps() finds this layout again as item 0 of the card's content, so nothing may be
    // inserted before it.
    m_overlapCard->contentLayout()->addLayout(overlaps);

    CardBackground* rules =
        addSection(column, "Schedule Rules",
                   "Precedence: Safety override → Temporary timer → App trigger → Weekly schedule (top to bottom) → "
                   "Power source → Default.",
                   this, "rulesSection");
    m_rowsHost = new QWidget(rules);
    auto* rowsLayout = new QVBoxLayout(m_rowsHost);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rules->contentLayout()->addWidget(m_rowsHost);
    // The callback wires each row once, when it is made. It ignores the key because the row's
    // signals carry the rule or its id. The handlers read m_input.stored when they fire, so they
    // work on the latest stored list and not on the one from the row's creation.
    m_rows = KeyedWidgets<Uuid, ScheduleRuleRow>(rowsLayout, [this](const Uuid&) {
        auto* row = new ScheduleRuleRow(m_rowsHost);
        connect(row, &ScheduleRuleRow::edited, this,
                [this](const WeeklyScheduleRule& rule) { store(m_drafts.commit(rule, m_input.stored)); });
        // A step of -1 brings the rule nearer the top of the list, where it wins overlaps; +1
        // takes it down.
        connect(row, &ScheduleRuleRow::moveUpRequested, this,
                [this](const Uuid& id) { store(m_drafts.move(id, -1, m_input.stored)); });
        connect(row, &ScheduleRuleRow::moveDownRequested, this,
                [this](const Uuid& id) { store(m_drafts.move(id, +1, m_input.stored)); });
        // Queued: the row goes away with its draft, so not while its own button is still clicking.
        connect(
            row, &ScheduleRuleRow::deleteRequested, this,
            [this](const Uuid& id) { store(m_drafts.remove(id, m_input.stored)); }, Qt::QueuedConnection);
        // Pausing and resuming leave the drafts alone and go straight to the controller. The
        // changed paused list comes back through the observed input.
        connect(row, &ScheduleRuleRow::pauseRequested, this,
                [this](const Uuid& id) { m_bridge.controller().pauseCurrentScheduleOccurrence(id); });
        connect(row, &ScheduleRuleRow::resumeRequested, this,
                [this](const Uuid& id) { m_bridge.controller().resumeScheduleOccurrences(id); });
        return row;
    });
    m_empty = makeStyledLabel("schedulesEmpty",
                              "No weekly schedules configured. Add a schedule to switch presets automatically by day "
                              "and time.",
                              theme::TextStyle::callout, Tint::secondary, rules);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(formRowPadding + 2, formRowPadding, formRowPadding + 2, 0);
    rules->contentLayout()->addWidget(m_empty);
    m_add = new QPushButton("Add Weekly Schedule", rules);
    m_add->setObjectName("addWeeklySchedule");
    m_add->setFont(theme::font(theme::TextStyle::callout));
    rules->contentLayout()->addWidget(formRow({}, m_add, rules));
    connect(m_add, &QPushButton::clicked, this, &WeeklyScheduleSettings::addSchedule);
    column->addStretch(1);

    FanController& controller = bridge.controller();
    // Loaded before observation starts, so the first render() already has drafts and skips
    // reconciling them.
    m_drafts.load(controller.weeklySchedules());
    // The first callback collects the input and the second draws it. The controller is captured by
    // reference to the object itself, not to the local name, so the capture outlasts this
    // constructor. Whatever the pane draws from the controller has to be in this input, or a
    // change of it would not be noticed here.
    bridge.observeSection<SchedulesPaneInput>(
        this, "schedulesPane",
        [&controller] {
            SchedulesPaneInput input;
            input.stored = controller.weeklySchedules();
            input.customPresets = controller.customPresets();
            input.hasChassisSensors = controller.hasChassisSensors();
            input.activation = controller.activationSource();
            input.pending = controller.pendingActivationSource();
            input.paused = controller.pausedSchedules();
            input.hardwareControlReady = controller.isHardwareControlReady();
            return input;
        },
        [this](const SchedulesPaneInput& input) { render(input); });
}

// Null while the host holds no strip, so callers check the result.
WeeklyOverviewStrip* WeeklyScheduleSettings::strip() const
{
    return qobject_cast<WeeklyOverviewStrip*>(m_stripHost->content());
}

// Does nothing when the drafts model takes no more rules. The button is disabled then too, but
// this method is public and can be called without it.
void WeeklyScheduleSettings::addSchedule()
{
    if (!m_drafts.canAdd())
        return;
    store(m_drafts.add(Uuid::random(), m_presets, m_input.stored));
}

// Takes the outcome of a draft operation. Without a list nothing is written, but the rows are
// still redrawn, because the drafts or what the rows say about them may have changed.
void WeeklyScheduleSettings::store(std::optional<std::vector<WeeklyScheduleRule>> list)
{
    if (list) {
        // The stored list is read back at once; the bridge's next turn then finds nothing new.
        m_bridge.controller().setWeeklySchedules(std::move(*list));
        // A copy is changed and not m_input itself: render() compares the two to see that the
        // stored list is new, and would otherwise skip reconciling the drafts. The list is read
        // from the controller because the local one has been moved from.
        SchedulesPaneInput input = m_input;
        input.stored = m_bridge.controller().weeklySchedules();
        render(input);
        return;
    }
    renderRows();
}

void WeeklyScheduleSettings::render(const SchedulesPaneInput& input)
{
    // Worked out before m_input is overwritten below, as the old list is gone after that. The
    // drafts are reconciled only when the stored list differs: if just the paused list changed,
    // edits in progress stay untouched.
    const bool storedChanged = !m_rendered || !(input.stored == m_input.stored);
    if (m_rendered && storedChanged)
        m_drafts.reconcile(input.stored);
    m_rendered = true;
    m_input = input;
    // The order matters: the ids come from the presets, and the conflicts need the ids. Conflicts
    // are sought in the stored list, not in the drafts, so an edit that is not stored yet marks no
    // overlap.
    m_presets = schedulePresetList(input.hasChassisSensors, input.customPresets);
    m_available = presetIDs(m_presets);
    m_conflicts = WeeklyScheduleRule::detectConflicts(input.stored, m_available);
    // Without a strip there is nothing to update; the callback given to the host passes the same
    // members when it makes one.
    if (WeeklyOverviewStrip* shown = strip())
        shown->setSchedule(input.stored, m_available, m_conflicts,
                           std::vector<ScheduleColor>(schedulePalette.begin(), schedulePalette.end()));
    renderOccurrences();
    renderOverlaps();
    renderRows();
}

// Also runs on its own from store(), so it draws from the members left by the last render() and
// from the current drafts.
void WeeklyScheduleSettings::renderRows()
{
    ScheduleRowFacts facts;
    facts.availablePresetIDs = m_available;
    // Both rules of a pair are marked, and the set drops repeats: the pairs A-B and A-C give A, B
    // and C once each.
    for (const auto& conflict : m_conflicts) {
        facts.conflictingRuleIDs.insert(conflict.firstRuleID);
        facts.conflictingRuleIDs.insert(conflict.secondRuleID);
    }
    for (const auto& paused : m_input.paused)
        facts.pausedRuleIDs.insert(paused.ruleID);
    // Any other activation source leaves activeRuleID as it was created, so no row is named as the
    // active one.
    if (const auto* schedule = std::get_if<ActivationSource::WeeklySchedule>(&m_input.activation.value))
        facts.activeRuleID = schedule->ruleID;
    const std::vector<WeeklyScheduleRule>& drafts = m_drafts.drafts();
    // Rows are matched to drafts by rule id. Each context is worked out from the whole draft list
    // and the stored list, so a change to one rule can alter what another row shows.
    m_rows.sync(
        drafts, [](const WeeklyScheduleRule& rule) { return rule.id; },
        [&](ScheduleRuleRow& row, const WeeklyScheduleRule& rule) {
            row.render(rule, scheduleRowContext(rule, drafts, m_input.stored, facts), m_presets);
        });
    m_rowsHost->setVisible(!drafts.empty());
    m_empty->setVisible(drafts.empty());
    m_add->setEnabled(m_drafts.canAdd());
}

void WeeklyScheduleSettings::renderOccurrences()
{
    QLayout* layout = m_occurrences->layout();
    // takeAt() gives up the layout item but does not delete its widget, which still belongs to
    // m_occurrences. Both are deleted, or old lines would stay on screen under the new ones.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    FanController& controller = m_bridge.controller();
    if (const auto status = scheduleStatusLine(m_input.activation, m_input.pending, m_input.hardwareControlReady)) {
        QWidget* line = occurrenceLine("scheduleStatus", "calendar.badge.clock",
                                       status->waiting ? Tint::orange : Tint::indigo, status->text, status->endsAt,
                                       "Pause This Occurrence", "Pause This Occurrence", m_occurrences);
        // The id is copied into the handler, because the status is gone by the time the button is
        // clicked. The button is looked up inside its own line, so the same object name in other
        // lines does no harm.
        const Uuid id = status->ruleID;
        connect(line->findChild<QPushButton*>("occurrenceButton"), &QPushButton::clicked, this,
                [&controller, id] { controller.pauseCurrentScheduleOccurrence(id); });
        layout->addWidget(line);
    }
    for (const auto& paused : m_input.paused) {
        QWidget* line = occurrenceLine("schedulePaused", "pause.circle", Tint::orange, pausedLineText(paused),
                                       paused.endsAt, "Resume", "Resume " + qText(paused.ruleName), m_occurrences);
        const Uuid id = paused.ruleID;
        connect(line->findChild<QPushButton*>("occurrenceButton"), &QPushButton::clicked, this,
                [&controller, id] { controller.resumeScheduleOccurrences(id); });
        layout->addWidget(line);
    }
    // An empty container is hidden, so its bottom margin takes no space in the card.
    m_occurrences->setVisible(layout->count() > 0);
}

void WeeklyScheduleSettings::renderOverlaps()
{
    const auto summary = overlapSummary(m_conflicts, m_input.stored);
    // The card's parent is hidden, not just the card, so that the wrapper around it goes as well.
    m_overlapCard->parentWidget()->setVisible(summary.has_value());
    auto* layout = static_cast<QVBoxLayout*>(m_overlapCard->contentLayout()->itemAt(0)->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The old lines are already removed here, so a hidden card keeps no outdated text.
    if (!summary)
        return;
    auto* title = new QWidget(m_overlapCard);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    titleRow->addWidget(makeSymbolLabel("exclamationmark.triangle.fill", Tint::orange, 12, title));
    titleRow->addWidget(makeStyledLabel("overlapTitle", qText(summary->title), theme::TextStyle::caption, Tint::orange,
                                        title, QFont::DemiBold),
                        1);
    layout->addWidget(title);
    QLabel* explanation = makeStyledLabel(
        "overlapExplanation",
        "When two enabled schedules overlap, the higher rule in the list wins. Reorder or adjust times to remove "
        "overlaps.",
        theme::TextStyle::caption, Tint::secondary, m_overlapCard);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    for (const auto& line : summary->lines)
        layout->addWidget(
            makeStyledLabel("overlapLine", qText(line), theme::TextStyle::caption2, Tint::secondary, m_overlapCard));
    // Present only when the summary has something to add after its listed lines.
    if (summary->more)
        layout->addWidget(
            makeStyledLabel("overlapMore", qText(*summary->more), theme::TextStyle::caption2, Tint::secondary, m_overlapCard));
}

} // namespace tavelin
