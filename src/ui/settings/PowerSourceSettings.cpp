/*
 * Lets the user choose which preset follows the power adapter, the battery, a low battery and
 * running apps. The widget only shows models and passes edits on through its actions;
 * bindPowerSourceSettings connects both ends to the controller. An edit goes from a control
 * through an action to a fresh copy of the controller's rules, which is changed and written back.
 * No action touches the widgets: the bridge's two observers read the controller's state, turn it
 * into a model and render it. The actions have to be set before the observers are registered.
 */
#include "ui/settings/PowerSourceSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QVBoxLayout>

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/TextParsing.h"
#include "ui/common/CheckBox.h"
#include "ui/common/DialogSeams.h"
#include "ui/common/FormRow.h"
#include "ui/common/FormBinding.h"
#include "ui/common/OptionalAction.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// The trailing stretch keeps the widgets at their own width on the left. Adding them to the layout
// makes them children of the row, so hiding the row hides them too, whatever parent they were
// created with.
QWidget* rowWith(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(formRowPadding + 2, formRowPadding, formRowPadding + 2, formRowPadding);
    layout->setSpacing(8);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch(1);
    return row;
}

} // namespace

// The row factory at the end of the initialisers reads m_actions.rule when a row is made, not
// here, where the actions are still unset. The title model is shared by the rows' preset pickers,
// so one update reaches them all. The stepper starts without a label function and shows a bare
// number until setLabel() below.
PowerSourceSettings::PowerSourceSettings(QWidget* parent)
    : QWidget(parent)
    , m_enabled(new CheckBox(this))
    , m_ac(new QComboBox(this))
    , m_battery(new QComboBox(this))
    , m_copyToBattery(new QPushButton("Copy Adapter → Battery", this))
    , m_copyToAdapter(new QPushButton("Copy Battery → Adapter", this))
    , m_lowSection(new FormSection("Low Battery Fallback", {}, this))
    , m_lowBattery(new CheckBox(this))
    , m_threshold(new LabelledStepper("batteryThreshold", {}, this))
    , m_lowPreset(new QComboBox(this))
    , m_triggers(new FormSection(
          "App Triggers",
          "Precedence: Safety override → Temporary timer → App trigger (top to bottom) → Weekly schedule → Power "
          "source → Default.",
          this))
    , m_emptyRules(makeNoteLabel(
          "appTriggersEmpty", "Automatically activate a preset when selected apps launch or become active.", this))
    , m_addRule(new QPushButton("Add App Trigger", this))
    , m_presetTitles(new QStringListModel(this))
    , m_rows(new QVBoxLayout, [this](const Uuid&) { return new AppTriggerRow(m_actions.rule, m_presetTitles, this); })
{
    setObjectName("powerSourceSettings");
    QVBoxLayout* column = makePaneColumn(this);

    auto* switching = new FormSection(
        "Power Source Switching",
        "Presets switch only when the power state changes, so manually choosing another preset mid-session stays "
        "active until the next power change.",
        this);
    m_enabled->setObjectName("powerSourceEnabled");
    m_ac->setObjectName("acPreset");
    m_battery->setObjectName("batteryPreset");
    m_copyToBattery->setObjectName("copyAdapterToBattery");
    m_copyToAdapter->setObjectName("copyBatteryToAdapter");
    for (QPushButton* button : {m_copyToBattery, m_copyToAdapter})
        button->setFont(theme::font(theme::TextStyle::caption));
    switching->addRow(formRow("Switch presets when switching between power adapter and battery", m_enabled, this));
    switching->addRow(formRow("On power adapter", m_ac, this));
    switching->addRow(formRow("On battery", m_battery, this));
    switching->addRow(rowWith(this, {m_copyToBattery, m_copyToAdapter}));
    column->addWidget(switching);

    m_lowBattery->setObjectName("lowBatteryEnabled");
    m_lowPreset->setObjectName("lowBatteryPreset");
    // Range and step also govern typed input: LabelledStepper clamps a number to this range, then
    // rounds it to the nearest step counted from the minimum.
    m_threshold->setRange(lowBatteryThresholdMinimum, lowBatteryThresholdMaximum);
    m_threshold->setSingleStep(lowBatteryThresholdStep);
    // The label must contain no number besides the value, since the stepper reads its text back
    // and ignores one with two numbers. "Battery threshold: 30%" gives 30, and with no conversion
    // passed that is the percentage itself.
    m_threshold->setLabel([](int value) { return QStringLiteral("Battery threshold: %1%").arg(value); });
    m_lowSection->addRow(formRow("Switch preset when battery drops to or below threshold", m_lowBattery, this));
    // This row and the next are kept because renderPowerSource() hides them while the low battery
    // fallback is off.
    m_thresholdRow = m_lowSection->addRow(rowWith(this, {m_threshold}));
    m_lowPresetRow = m_lowSection->addRow(formRow("Low battery preset", m_lowPreset, this));
    column->addWidget(m_lowSection);

    FormSection* triggers = m_triggers;
    m_emptyRules->setContentsMargins(formRowPadding + 2, formRowPadding, formRowPadding + 2, formRowPadding);
    triggers->addRow(m_emptyRules);
    // The rule rows share one section row, so FormSection sees a single entry however many rules
    // there are. Installing the layout also makes this widget its parentWidget(), which is how
    // renderAppTriggers() finds it again.
    auto* rules = new QWidget(this);
    rules->setObjectName("appTriggerRules");
    rules->setLayout(m_rows.layout());
    m_rows.layout()->setContentsMargins(0, 0, 0, 0);
    m_rows.layout()->setSpacing(0);
    triggers->addRow(rules);
    m_addRule->setObjectName("addAppTrigger");
    m_addRule->setFont(theme::font(theme::TextStyle::caption));
    triggers->addRow(rowWith(this, {m_addRule}));
    column->addWidget(triggers);
    column->addStretch(1);

    // Each binding pairs the model field a control shows with the action its edits go to. The
    // actions are filled in later by bindPowerSourceSettings, so a binding has to reach the member
    // itself, not a copy of its present empty state.
    m_form.checkBox(
        m_enabled, [](const PowerSourceModel& m) { return m.enabled; }, relay(m_actions.enabled));
    m_form.comboBox(
        m_ac, [](const PowerSourceModel& m) { return m.acPicker.index; }, relay(m_actions.acPreset));
    m_form.comboBox(
        m_battery, [](const PowerSourceModel& m) { return m.batteryPicker.index; }, relay(m_actions.batteryPreset));
    m_form.checkBox(
        m_lowBattery, [](const PowerSourceModel& m) { return m.lowBatteryOn; }, relay(m_actions.lowBattery));
    m_form.spinBox(
        m_threshold, [](const PowerSourceModel& m) { return m.threshold; }, relay(m_actions.threshold));
    m_form.comboBox(
        m_lowPreset, [](const PowerSourceModel& m) { return m.lowBatteryPicker.index; },
        relay(m_actions.lowBatteryPreset));
    // The flag tells the source of the copy: true takes the adapter's preset to the battery, false
    // the other way.
    connect(m_copyToBattery, &QPushButton::clicked, this, [this] { runIfSet(m_actions.copy, true); });
    connect(m_copyToAdapter, &QPushButton::clicked, this, [this] { runIfSet(m_actions.copy, false); });
    connect(m_addRule, &QPushButton::clicked, this, [this] { runIfSet(m_actions.addRule); });
}

// The pickers get their titles before the form is rendered, because rendering selects by index and
// the index counts in the new list. The other way round, a selection could land in the old titles
// or be lost when they are replaced.
void PowerSourceSettings::renderPowerSource(const PowerSourceModel& model)
{
    formField::showItems(m_ac, model.acPicker.titles);
    formField::showItems(m_battery, model.batteryPicker.titles);
    formField::showItems(m_lowPreset, model.lowBatteryPicker.titles);
    m_form.render(model);
    for (QWidget* control : std::initializer_list<QWidget*>{m_ac, m_battery, m_lowBattery, m_threshold, m_lowPreset})
        control->setEnabled(model.enabled);
    m_copyToBattery->setEnabled(model.copyToBatteryEnabled);
    m_copyToAdapter->setEnabled(model.copyToAdapterEnabled);
    // Visibility follows the fallback alone, while the loop above follows the main switch. With
    // the fallback on and switching off, both rows stay visible but greyed out.
    m_thresholdRow->setVisible(model.lowBatteryOn);
    m_lowPresetRow->setVisible(model.lowBatteryOn);
    // Has to come after the rows are shown or hidden: it reads their state to decide which
    // hairlines to draw, and a hidden row would otherwise leave its line behind.
    m_lowSection->updateDividers();
}

// Shows the trigger list. The shared titles are brought up to date before the rows, since each row
// picks its preset by position among them.
void PowerSourceSettings::renderAppTriggers(const AppTriggersModel& model)
{
    m_emptyRules->setVisible(model.showsEmptyText);
    m_addRule->setEnabled(model.addEnabled);
    QStringList titles;
    for (const std::string& title : model.presetTitles)
        titles.append(qText(title));
    // A new list resets every row's picker; each row shows its preset again just below.
    if (titles != m_presetTitles->stringList())
        m_presetTitles->setStringList(titles);
    // Rows are matched by the rule's id rather than its position, because a move or removal shifts
    // the positions of other rules.
    m_rows.sync(
        model.rows, [](const AppTriggerRowModel& row) { return row.id; },
        [](AppTriggerRow& widget, const AppTriggerRowModel& row) { widget.render(row); });
    // Without rules the container is hidden, so that it counts as no row and updateDividers()
    // draws no hairline for it.
    m_rows.layout()->parentWidget()->setVisible(!model.rows.empty());
    m_triggers->updateDividers();
}

// The actions outlive this call, so they hold the helpers below by value, but the controller and
// the pane by reference and the file dialogs by pointer. Those must stay alive as long as an
// action can run; the seams object itself need not.
void bindPowerSourceSettings(PowerSourceSettings& pane, ControllerBridge& bridge, const DialogSeams& seams)
{
    // An empty list stands in when no source of apps is given, so the code below can call this
    // without checking.
    const std::function<std::vector<RunningAppInfo>()> userApps =
        seams.userApps ? seams.userApps : [] { return std::vector<RunningAppInfo>{}; };
    FileDialogs* files = seams.files;
    FanController& controller = bridge.controller();
    // Starts from the controller's present rules, not from what the pane last rendered, so an edit
    // changes its own field and keeps the others as they now are. The edit runs before this
    // returns, which is why callers may capture locals by reference.
    const auto writeRules = [&controller](auto edit) {
        PowerSourceRules rules = controller.powerSourceRules();
        edit(rules);
        controller.setPowerSourceRules(rules);
    };
    // Nothing means no change, and the controller is not called. An empty list inside the optional
    // is a real result and is written.
    const auto writeTriggers = [&controller](std::optional<std::vector<AppTriggerRule>> rules) {
        if (rules)
            controller.setAppTriggers(std::move(*rules));
    };
    // The options are fetched anew for each edit, and an index that yields no preset leaves the
    // rules alone.
    const auto presetAt = [&controller](int index) {
        return presetAtPickerIndex(settingsPresetOptions(controller), index);
    };
    PowerSourceSettings::Actions actions;
    actions.enabled = [writeRules](bool on) { writeRules([on](PowerSourceRules& r) { r.enabled = on; }); };
    actions.acPreset = [writeRules, presetAt](int index) {
        if (const auto preset = presetAt(index))
            writeRules([&](PowerSourceRules& r) { r.acPresetID = *preset; });
    };
    actions.batteryPreset = [writeRules, presetAt](int index) {
        if (const auto preset = presetAt(index))
            writeRules([&](PowerSourceRules& r) { r.batteryPresetID = *preset; });
    };
    actions.lowBatteryPreset = [writeRules, presetAt](int index) {
        if (const auto preset = presetAt(index))
            writeRules([&](PowerSourceRules& r) { r.lowBatteryPresetID = *preset; });
    };
    actions.copy = [&controller](bool fromAC) { controller.copyPowerSourceRule(fromAC); };
    // Switching may yield several rule sets; each is written in turn, so their order matters and
    // the last one stands.
    actions.lowBattery = [&controller](bool on) {
        for (PowerSourceRules& rules : lowBatteryToggled(controller.powerSourceRules(), on))
            controller.setPowerSourceRules(std::move(rules));
    };
    actions.threshold = [writeRules](int value) {
        writeRules([value](PowerSourceRules& r) {
            // The same limits as the stepper's range, so a value from the field passes unchanged;
            // the clamp keeps the stored rule in range for any other caller of the action.
            r.lowBatteryThreshold = std::clamp(value, lowBatteryThresholdMinimum, lowBatteryThresholdMaximum);
        });
    };
    // The limit is checked again here because the button's enabled state dates from the last
    // render. The size is taken before the rule is appended, so it equals the new rule's index:
    // with two rules it is 2. At the end of the list, the new rule ranks below the existing
    // triggers.
    actions.addRule = [&controller, userApps] {
        std::vector<AppTriggerRule> rules = controller.appTriggers();
        if (static_cast<int>(rules.size()) >= maxAppTriggerRules)
            return;
        rules.push_back(newAppTriggerRule(static_cast<int>(rules.size()), settingsPresetOptions(controller), userApps(),
                                          Uuid::random()));
        controller.setAppTriggers(std::move(rules));
    };
    AppTriggerRow::Actions& rule = actions.rule;
    // The row actions name a rule by its position in the controller's list, which is read again
    // for each edit.
    rule.enabled = [&controller, writeTriggers](int index, bool on) {
        writeTriggers(appTriggerEdited(controller.appTriggers(), index, [on](AppTriggerRule& r) { r.enabled = on; }));
    };
    rule.name = [&controller, writeTriggers](int index, const std::string& name) {
        writeTriggers(appTriggerEdited(controller.appTriggers(), index, [&](AppTriggerRule& r) { r.name = name; }));
    };
    rule.move = [&controller, writeTriggers](int index, int by) {
        writeTriggers(movedAppTrigger(controller.appTriggers(), index, by));
    };
    rule.remove = [&controller, writeTriggers](int index) {
        writeTriggers(deletedAppTrigger(controller.appTriggers(), index));
    };
    rule.preset = [&controller, writeTriggers](int index, int presetIndex) {
        const auto presets = settingsPresetOptions(controller);
        // The index goes straight into the options, 0 being the first. A picker with no selection
        // gives -1, which the cast below would turn into a huge index.
        if (presetIndex < 0 || presetIndex >= static_cast<int>(presets.size()))
            return;
        const Uuid id = presets[static_cast<std::size_t>(presetIndex)].id;
        writeTriggers(appTriggerEdited(controller.appTriggers(), index, [&](AppTriggerRule& r) { r.presetID = id; }));
    };
    rule.mode = [&controller, writeTriggers](int index, int modeIndex) {
        if (modeIndex < 0 || modeIndex >= static_cast<int>(AppTriggerRule::allMatchModes.size()))
            return;
        // The mode picker has to list its entries in the order of allMatchModes, as only the
        // position is passed.
        const auto mode = AppTriggerRule::allMatchModes[static_cast<std::size_t>(modeIndex)];
        writeTriggers(appTriggerEdited(controller.appTriggers(), index, [&](AppTriggerRule& r) { r.mode = mode; }));
    };
    rule.userApps = userApps;
    // Shared by the row's own app choice and the file dialog below. Adding an app may yield more
    // than one list, each written in order.
    const auto addApp = [&controller](int index, const std::string& bundleID, const std::string& name) {
        for (auto& rules : appAdded(controller.appTriggers(), index, bundleID, name))
            controller.setAppTriggers(std::move(rules));
    };
    rule.addApp = addApp;
    rule.removeApp = [&controller, writeTriggers](int index, const std::string& bundleID) {
        writeTriggers(appRemoved(controller.appTriggers(), index, bundleID));
    };
    // Gives up without a change at each stage that yields nothing: no dialogs available, the
    // dialog cancelled, the file not read within the size limit, or no application recognised in
    // it.
    rule.chooseApp = [&pane, files, addApp](int index) {
        if (!files)
            return;
        // The same folders serve twice, as the places the dialog offers and as input for working
        // out which application the chosen file stands for.
        const std::vector<std::filesystem::path> folders = DesktopEntryIndex::standardFolders();
        OpenFileRequest request;
        request.title = "Choose App";
        for (const auto& folder : folders)
            request.folders.append(QString::fromStdString(folder.string()));
        request.nameFilter = "Applications (*.desktop)";
        const std::optional<QString> chosen = files->openFile(&pane, request);
        if (!chosen)
            return;
        const std::filesystem::path path = chosen->toStdString();
        const auto text = linuxfs::readSmallFile(path, DesktopEntryIndex::maxFileBytes);
        if (!text)
            return;
        if (const auto app = chosenApplication(path, *text, folders, DesktopEntryIndex::messageLocale()))
            addApp(index, app->bundleID, app->name);
    };
    // Set before the observers below, so that rows made by a render find their actions in place.
    // The local actions, and the reference to their rule part, must not be used after this move.
    pane.setActions(std::move(actions));

    // Power rules and app triggers are observed as separate sections with their own inputs, so
    // either half of the pane can be rendered without the other.
    bridge.observeSection<PowerSourceInput>(
        &pane, "powerSourceRules", [&controller] { return powerSourceInput(controller); },
        [&pane](const PowerSourceInput& input) { pane.renderPowerSource(powerSourceModel(input)); });
    bridge.observeSection<AppTriggersInput>(
        &pane, "appTriggers", [&controller] { return appTriggersInput(controller); },
        [&pane](const AppTriggersInput& input) { pane.renderAppTriggers(appTriggersModel(input)); });
}

} // namespace tavelin
