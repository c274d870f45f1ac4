/*
 * Lays out the pane for alert rules, CSV logging and history, and ties it to the controller. The
 * constructor builds every row once; renderAlertRules and renderLogs later only fill, show or hide
 * them. Edits travel the other way: a control calls a function in m_actions, and
 * bindAlertsAndLogsSettings supplies these, each reading the controller's current state, changing
 * a copy and writing it back. The binder sets the actions first and then registers two
 * observations, whose inputs are turned into models and rendered.
 */
#include "ui/settings/AlertsAndLogsSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "ui/common/CheckBox.h"
#include "ui/common/DialogSeams.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/FormRow.h"
#include "ui/common/MenuButton.h"
#include "ui/common/OptionalAction.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// The new row takes ownership of the layout, and the widgets in it become the row's children
// whatever parent they were created with.
QWidget* paddedRow(QWidget* parent, QLayout* content)
{
    auto* row = new QWidget(parent);
    content->setContentsMargins(formRowPadding + 2, formRowPadding, formRowPadding + 2, formRowPadding);
    row->setLayout(content);
    return row;
}

// The wrapped widget's parentWidget() is then the padded row itself. The render functions depend
// on that to hide a whole row through the label inside it, so another widget in between would
// break them.
QWidget* paddedRow(QWidget* parent, QWidget* content)
{
    auto* layout = new QHBoxLayout;
    layout->addWidget(content, 1);
    return paddedRow(parent, layout);
}

} // namespace

// No action is set yet while this runs. The handlers connected here look m_actions up when they
// fire, so the binder can fill it in afterwards.
AlertsAndLogsSettings::AlertsAndLogsSettings(QWidget* parent)
    : QWidget(parent)
    , m_alerts(new FormSection(
          "Offline Notifications & Alert Rules",
          "Notifications stay strictly local via the desktop's notification service. No data leaves your Mac.",
          this))
    , m_deniedRow(nullptr)
    , m_notificationError(makeProblemLabel("notificationError", this))
    , m_emptyRules(makeNoteLabel("alertRulesEmpty", "No alert rules configured.", this))
    , m_addRule(new MenuButton(MenuButton::Arrow::shown, this))
    , m_templates(new QMenu(m_addRule))
    , m_rows(new QVBoxLayout, [this](const Uuid&) { return new AlertRuleRow(m_actions.rule, this); })
    , m_csv(new FormSection("CSV Telemetry Logging", {}, this))
    , m_csvEnabled(new CheckBox(this))
    , m_folder(new ElidedLabel(this))
    , m_rotation(new QComboBox(this))
    , m_maxSize(new LabelledStepper("csvMaxFileSize", {}, this))
    , m_writingRow(nullptr)
    , m_writingTo(new ElidedLabel(this))
    , m_csvError(makeProblemLabel("csvError", this))
    , m_history(new FormSection("24-Hour History & Recorded Peaks",
                                "Tavelin keeps 24 hours of 1-minute peak-preserving buckets on disk in your data "
                                "folder, with real gaps during sleep.",
                                this))
    , m_historyError(makeProblemLabel("historyError", this))
{
    setObjectName("alertsAndLogsSettings");
    QVBoxLayout* column = makePaneColumn(this);

    // Alert rules.
    auto* denied = new QHBoxLayout;
    denied->setSpacing(6);
    denied->addWidget(makeSymbolLabel("bell.slash", Tint::orange, 14, this), 0, Qt::AlignTop);
    QLabel* deniedText =
        makeStyledLabel("notificationsDenied",
                        "No notification service is running on the session bus, so Tavelin's alerts cannot be shown.",
                        theme::TextStyle::caption, Tint::orange, this);
    deniedText->setWordWrap(true);
    denied->addWidget(deniedText, 1);
    // Kept so that the symbol and the text can be hidden together, with their padding.
    m_deniedRow = m_alerts->addRow(paddedRow(this, denied));
    m_alerts->addRow(paddedRow(this, m_notificationError));
    m_alerts->addRow(paddedRow(this, m_emptyRules));
    auto* rules = new QWidget(this);
    rules->setObjectName("alertRules");
    // The row list's layout was created without a parent. From here `rules` owns it, and
    // renderAlertRules finds this container again through the layout's parentWidget().
    rules->setLayout(m_rows.layout());
    m_rows.layout()->setContentsMargins(0, 0, 0, 0);
    m_rows.layout()->setSpacing(0);
    m_alerts->addRow(rules);
    m_addRule->setObjectName("addAlertRule");
    m_addRule->setText("Add alert rule…");
    // A click opens the menu at once, as the button has no action of its own.
    m_addRule->setPopupMode(QToolButton::InstantPopup);
    m_addRule->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_addRule->setFont(theme::font(theme::TextStyle::caption));
    m_addRule->setMenu(m_templates);
    m_templates->setObjectName("alertTemplates");
    const auto& templates = AlertRule::templates();
    for (std::size_t index = 0; index < templates.size(); ++index) {
        QString title = qText(templates[index].name);
        // A menu reads a single & as the mark of a shortcut letter, so "A & B" has to be passed as
        // "A && B" to show as written. `title` is a copy, so the template's name stays unchanged.
        QAction* add = m_templates->addAction(title.replace('&', "&&"));
        // Captures the position in AlertRule::templates(), which the binder hands on to
        // alertTemplateAdded, so menu order and template order must stay the same.
        connect(add, &QAction::triggered, this, [this, index] { runIfSet(m_actions.addTemplate, index); });
    }
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(m_addRule);
    addRow->addStretch(1);
    m_alerts->addRow(paddedRow(this, addRow));
    column->addWidget(m_alerts);

    // CSV logging.
    m_csvEnabled->setObjectName("csvEnabled");
    m_csv->addRow(formRow("Log sensor, fan, thermal, and alert readings to CSV", m_csvEnabled, this));
    auto* folderGroup = new QWidget(this);
    auto* folderRow = new QHBoxLayout(folderGroup);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->setSpacing(8);
    m_folder->setObjectName("csvFolder");
    m_folder->setElideMode(Qt::ElideMiddle);
    styleText(m_folder, theme::TextStyle::caption, Tint::secondary);
    m_folder->setMaximumWidth(300);
    auto* choose = new QPushButton("Choose…", folderGroup);
    choose->setObjectName("chooseCSVFolder");
    choose->setFont(theme::font(theme::TextStyle::caption));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    m_csv->addRow(formRow("Folder", folderGroup, this));
    m_rotation->setObjectName("csvRotation");
    // The chosen position is used as an index into CSVLoggingConfig::allRotations, so these titles
    // must follow that list's order.
    m_rotation->addItems({"Single file", "New file per launch", "New file each day"});
    m_csv->addRow(formRow("New file", m_rotation, this));
    m_maxSize->setRange(csvSizeMinimum, csvSizeMaximum);
    m_maxSize->setSingleStep(csvSizeStep);
    m_maxSize->setLabel([](int value) { return qText(csvSizeLabel(value)); });
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_maxSize);
    sizeRow->addStretch(1);
    m_csv->addRow(paddedRow(this, sizeRow));
    m_writingTo->setObjectName("csvWritingTo");
    m_writingTo->setElideMode(Qt::ElideMiddle);
    styleText(m_writingTo, theme::TextStyle::caption2, Tint::secondary);
    m_writingRow = m_csv->addRow(paddedRow(this, m_writingTo));
    m_csv->addRow(paddedRow(this, m_csvError));
    column->addWidget(m_csv);

    // History.
    auto* buttons = new QHBoxLayout;
    auto* resetPeaks = new QPushButton("Reset Recorded Peaks", this);
    resetPeaks->setObjectName("resetPeaks");
    auto* clearHistory = new QPushButton("Clear 24-Hour History", this);
    clearHistory->setObjectName("clearHistory");
    buttons->addWidget(resetPeaks);
    buttons->addWidget(clearHistory);
    buttons->addStretch(1);
    m_history->addRow(paddedRow(this, buttons));
    m_history->addRow(paddedRow(this, m_historyError));
    column->addWidget(m_history);
    column->addStretch(1);

    // Each of these controls is tied once to the LogsModel field it shows and to the action that
    // takes its edits. renderLogs then fills all three through m_form.render, so a further bound
    // control needs an entry here and no line there.
    m_form.checkBox(
        m_csvEnabled, [](const LogsModel& m) { return m.enabled; }, relay(m_actions.csvEnabled));
    m_form.comboBox(
        m_rotation, [](const LogsModel& m) { return m.rotationIndex; }, relay(m_actions.rotation));
    m_form.spinBox(
        m_maxSize, [](const LogsModel& m) { return m.maxFileSizeMB; }, relay(m_actions.maxFileSize));
    connect(choose, &QPushButton::clicked, this, [this] { runIfSet(m_actions.chooseFolder); });
    connect(resetPeaks, &QPushButton::clicked, this, [this] { runIfSet(m_actions.resetPeaks); });
    connect(clearHistory, &QPushButton::clicked, this, [this] { runIfSet(m_actions.clearHistory); });
}

// Expects a complete model: whatever is absent from it is hidden, so an error line from an earlier
// render disappears once the model no longer has one.
void AlertsAndLogsSettings::renderAlertRules(const AlertRulesModel& model)
{
    m_deniedRow->setVisible(model.showsPermissionDenied);
    m_notificationError->setText(model.notificationErrorLine ? qText(*model.notificationErrorLine) : QString());
    m_notificationError->setVisible(model.notificationErrorLine.has_value());
    // The label sits in a padded row. Hiding the label alone would leave that row's margins as an
    // empty band, so the row is switched with it.
    m_notificationError->parentWidget()->setVisible(model.notificationErrorLine.has_value());
    m_emptyRules->parentWidget()->setVisible(model.showsEmptyText);
    // Rows are matched by the rule's id, not by position. When the first of three rules is
    // deleted, the other two keep their widgets and render gives them their new indexes, 0 and 1,
    // which their next edits will carry.
    m_rows.sync(
        model.rows, [](const AlertRuleRowModel& row) { return row.id; },
        [&model](AlertRuleRow& widget, const AlertRuleRowModel& row) { widget.render(row, model.unit); });
    m_rows.layout()->parentWidget()->setVisible(!model.rows.empty());
    // Comes last, after the visibility of the section's rows has been settled.
    m_alerts->updateDividers();
}

// Serves two sections: the history error arrives in the logs model as well, so the dividers of
// both m_csv and m_history are updated at the end.
void AlertsAndLogsSettings::renderLogs(const LogsModel& model)
{
    m_form.render(model);
    m_folder->setText(qText(model.folderText));
    m_writingTo->setText(model.writingToLine ? qText(*model.writingToLine) : QString());
    m_writingRow->setVisible(model.writingToLine.has_value());
    m_csvError->setText(model.csvError ? qText(*model.csvError) : QString());
    m_csvError->setVisible(model.csvError.has_value());
    m_csvError->parentWidget()->setVisible(model.csvError.has_value());
    m_historyError->setText(model.historyError ? qText(*model.historyError) : QString());
    m_historyError->setVisible(model.historyError.has_value());
    m_historyError->parentWidget()->setVisible(model.historyError.has_value());
    m_csv->updateDividers();
    m_history->updateDividers();
}

// The actions and observers keep references to the pane and the controller, so both must exist for
// as long as any of them can run.
void bindAlertsAndLogsSettings(AlertsAndLogsSettings& pane, ControllerBridge& bridge, const DialogSeams& seams)
{
    FanController& controller = bridge.controller();
    // An edit that yields no list writes nothing, so the controller's rules stay as they are.
    const auto writeRules = [&controller](std::optional<std::vector<AlertRule>> rules) {
        if (rules)
            controller.setAlertRules(std::move(*rules));
    };
    // Starts from the controller's configuration at the moment of the edit and changes one field
    // of a copy. Switching logging on therefore keeps the folder, rotation and size last stored,
    // even if they changed after the pane was drawn.
    const auto writeCSV = [&controller](auto edit) {
        CSVLoggingConfig config = controller.csvLogging();
        edit(config);
        controller.setCSVLogging(std::move(config));
    };
    AlertsAndLogsSettings::Actions actions;
    // The index is the row's position at its last render, while the list is read anew at the
    // click.
    actions.rule.enabled = [&controller, writeRules](int index, bool on) {
        writeRules(alertEnabledEdited(controller.alertRules(), index, on));
    };
    actions.rule.sound = [&controller, writeRules](int index, bool on) {
        writeRules(alertSoundEdited(controller.alertRules(), index, on));
    };
    actions.rule.remove = [&controller, writeRules](int index) {
        writeRules(alertRuleDeleted(controller.alertRules(), index));
    };
    // The index alone says only where the rule stood. The kind the row was showing goes with it,
    // because the value was chosen for that kind.
    actions.rule.parameter = [&controller, writeRules](int index, const AlertRule::Kind& shown,
                                                       AlertParameter parameter, int value) {
        writeRules(alertParameterEdited(controller.alertRules(), index, shown, parameter, value));
    };
    actions.rule.level = [&controller, writeRules](int index, const AlertRule::Kind& shown,
                                                   AlertRule::ThermalLevel level) {
        writeRules(alertLevelEdited(controller.alertRules(), index, shown, level));
    };
    // A new random id for each added rule keeps two rules made from one template apart, which the
    // row list needs as it matches widgets by id.
    actions.addTemplate = [&controller](std::size_t index) {
        controller.setAlertRules(alertTemplateAdded(controller.alertRules(), index, Uuid::random()));
    };
    actions.csvEnabled = [writeCSV](bool on) { writeCSV([on](CSVLoggingConfig& c) { c.enabled = on; }); };
    actions.rotation = [writeCSV](int index) {
        // A combo box reports -1 when nothing is selected. Cast to an unsigned index that would be
        // a huge number, so anything outside the list is dropped before the lookup.
        if (index < 0 || index >= static_cast<int>(CSVLoggingConfig::allRotations.size()))
            return;
        writeCSV([index](CSVLoggingConfig& c) {
            c.rotation = CSVLoggingConfig::allRotations[static_cast<std::size_t>(index)];
        });
    };
    actions.maxFileSize = [writeCSV](int megabytes) {
        writeCSV([megabytes](CSVLoggingConfig& c) {
            // Keeps the stored size within the stepper's own limits whatever the caller passes: a
            // figure below csvSizeMinimum is stored as csvSizeMinimum.
            c.maxFileSizeMB = std::clamp(megabytes, csvSizeMinimum, csvSizeMaximum);
        });
    };
    // The pointer is copied out so that the action does not refer to `seams` after this function
    // returns. The dialogs it points to must still outlive the action; with none given, the button
    // does nothing.
    FileDialogs* files = seams.files;
    actions.chooseFolder = [&pane, &controller, files, writeCSV] {
        if (!files)
            return;
        const std::optional<QString> folder =
            files->chooseFolder(&pane, "Choose Folder", qText(controller.csvLogging().directoryPath));
        // Without a returned folder the configuration is not written at all. The path is stored as
        // UTF-8, which is what toStdString produces.
        if (folder)
            writeCSV([path = folder->toStdString()](CSVLoggingConfig& c) { c.directoryPath = path; });
    };
    actions.resetPeaks = [&controller] { controller.resetPeaks(); };
    Confirm* confirm = seams.confirm;
    // Clearing history asks first, unlike resetting peaks, which acts at once. With no
    // confirmation dialog available nothing is deleted.
    actions.clearHistory = [&pane, &controller, confirm] {
        if (!confirm)
            return;
        ConfirmRequest request;
        request.title = "Clear 24-Hour History?";
        request.message = "This deletes the saved 24-hour chart history.";
        request.confirmTitle = "Clear History";
        request.destructive = true;
        // The answer arrives only while the pane is there to have asked.
        confirm->ask(&pane, request, [&controller](bool confirmed) {
            // The answer comes through a callback, possibly after this action has returned, so it
            // captures the controller and none of the locals here.
            if (confirmed)
                controller.clearHistory();
        });
    };
    // Installed before the observations below, so the controls have their actions by the time a
    // model is rendered.
    pane.setActions(std::move(actions));

    // In both observations the first function gathers an input from the controller and the second
    // turns it into a model and draws it. Rules and logs are observed separately, each with its
    // own render function.
    bridge.observeSection<AlertRulesInput>(
        &pane, "alertRules", [&controller] { return alertRulesInput(controller); },
        [&pane](const AlertRulesInput& input) { pane.renderAlertRules(alertRulesModel(input)); });
    bridge.observeSection<LogsInput>(
        &pane, "csvLogging", [&controller] { return logsInput(controller); },
        [&pane](const LogsInput& input) { pane.renderLogs(logsModel(input)); });
}

} // namespace tavelin
