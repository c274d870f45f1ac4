/*
 * Builds the General settings pane, keeps its controls in step with a model, and connects it to
 * the controller. The constructor lays out the controls and gives each a way to read its value
 * from the model and a way to report an edit. Edits go out through the pane's actions, which
 * bindGeneralSettings points at controller setters; values come back through render. The chart
 * slider is handled by hand, because a drag must neither write at each position nor be disturbed
 * by a refresh.
 */
#include "ui/settings/GeneralSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "ui/common/CheckBox.h"
#include "ui/common/FormRow.h"
#include "ui/common/OptionalAction.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// The readout functions take a single char, so a separator that is longer or not ASCII falls back
// to '.'. A German locale gives ',', while the Arabic separator U+066B gives '.'.
char decimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 128 ? static_cast<char>(point.at(0).unicode()) : '.';
}

} // namespace

GeneralSettings::GeneralSettings(QWidget* parent)
    : QWidget(parent)
    , m_login(new CheckBox(this))
    , m_hideDock(new CheckBox(this))
    , m_unit(new QComboBox(this))
    , m_sampling(new QComboBox(this))
    , m_chart(new QSlider(Qt::Horizontal, this))
    , m_chartReadout(makePlainLabel("chartRefreshReadout", this))
    , m_showAll(new CheckBox(this))
{
    setObjectName("generalSettings");
    QVBoxLayout* column = makePaneColumn(this);

    auto* startup = new FormSection(
        "Startup & Appearance", "Quitting disconnects the helper and returns Tavelin's fans to macOS Automatic.", this);
    m_login->setObjectName("launchAtLogin");
    m_hideDock->setObjectName("hideDockIcon");
    startup->addRow(formRow("Launch at login", m_login, this));
    startup->addRow(formRow("Hide Dock icon (menu bar only)", m_hideDock, this));
    column->addWidget(startup);

    auto* units =
        new FormSection("Units & Sampling",
                        "Fan curves respond at the sensor sampling interval. Charts keep collecting data while "
                        "hidden and catch up when shown; chart refresh timing does not change fan control.",
                        this);
    m_unit->setObjectName("temperatureUnit");
    // The order must match allTemperatureUnits, because the edit handler uses the chosen index to
    // look up the unit there.
    m_unit->addItems({"Celsius (°C)", "Fahrenheit (°F)"});
    m_sampling->setObjectName("samplingInterval");
    // The handler below calls sensorIntervalOptions() again and indexes it with the combo box
    // position, so items must be added in that order with none left out.
    for (const SamplingOption& option : sensorIntervalOptions())
        m_sampling->addItem(qText(option.label));
    m_sampling->setToolTip("Controls how often sensors are sampled and fan curves respond.");
    auto* chartGroup = new QWidget(this);
    // With no margins, 8 pixels of spacing and 52 for the readout, the slider gets the remaining
    // 150. The fixed readout width keeps the slider from changing size as the text grows or
    // shrinks.
    chartGroup->setFixedWidth(210);
    auto* chartRow = new QHBoxLayout(chartGroup);
    chartRow->setContentsMargins(0, 0, 0, 0);
    chartRow->setSpacing(8);
    m_chart->setObjectName("chartRefreshSlider");
    m_chart->setRange(chartSliderMinimum, chartSliderMaximum);
    m_chart->setPageStep(2);
    m_chartReadout->setFixedWidth(52);
    m_chartReadout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    chartRow->addWidget(m_chart, 1);
    chartRow->addWidget(m_chartReadout);
    units->addRow(formRow("Temperature unit", m_unit, this));
    units->addRow(formRow("Sensor sampling interval", m_sampling, this));
    units->addRow(formRow("Chart refresh interval", chartGroup, this));
    column->addWidget(units);

    auto* sensors = new FormSection("Sensors", {}, this);
    m_showAll->setObjectName("showAllSensors");
    sensors->addRow(formRow("Show all SMC temperature keys", m_showAll, this));
    column->addWidget(sensors);
    // The stretch takes up spare height, which keeps the sections together at the top.
    column->addStretch(1);

    m_form.checkBox(
        m_login, [](const GeneralSettingsModel& m) { return m.launchAtLogin; }, relay(m_actions.launchAtLogin));
    m_form.checkBox(
        m_hideDock, [](const GeneralSettingsModel& m) { return m.hideDockIcon; }, relay(m_actions.hideDockIcon));
    // Unlike the check boxes, the combo boxes need their index turned into a unit or a number of
    // seconds. The handlers read m_actions when an edit happens, so the actions can be set after
    // construction.
    m_form.comboBox(
        m_unit, [](const GeneralSettingsModel& m) { return m.unitIndex; },
        [this](int index) {
            // A combo box reports -1 when nothing is selected, and the check keeps that from
            // becoming a huge array index.
            if (index >= 0 && index < static_cast<int>(allTemperatureUnits.size()))
                runIfSet(m_actions.unit, allTemperatureUnits[static_cast<std::size_t>(index)]);
        });
    m_form.comboBox(
        m_sampling, [](const GeneralSettingsModel& m) { return m.samplingIndex; },
        [this](int index) {
            const auto options = sensorIntervalOptions();
            if (index >= 0 && index < static_cast<int>(options.size()))
                runIfSet(m_actions.updateInterval, options[static_cast<std::size_t>(index)].seconds);
        });
    m_form.checkBox(
        m_showAll, [](const GeneralSettingsModel& m) { return m.showAllSensors; }, relay(m_actions.showAllSensors));
    // A drag writes once, where it ends; meanwhile only the readout follows it. Keys and clicks on
    // the track write each step they make.
    connect(m_chart, &QSlider::valueChanged, this, [this](int position) {
        if (m_chart->isSliderDown()) {
            // Converts the position the same way the final write does, so the text under the
            // pointer shows the interval that letting go would store.
            setTextIfChanged(m_chartReadout,
                             qText(chartRefreshReadout(chartRefreshFromSlider(position), decimalPoint())));
            return;
        }
        runIfSet(m_actions.chartRefreshInterval, chartRefreshFromSlider(position));
    });
    // The handler above returns early during a drag, so this is what stores the result. It reads
    // the slider's value itself because the signal carries none.
    connect(m_chart, &QSlider::sliderReleased, this,
            [this] { runIfSet(m_actions.chartRefreshInterval, chartRefreshFromSlider(m_chart->value())); });
}

// Brings the controls to the model's values. It may run at any time, including in the middle of a
// drag.
void GeneralSettings::render(const GeneralSettingsModel& model)
{
    m_form.render(model);
    m_login->setEnabled(model.launchAtLoginEnabled);
    // Setting the value during a drag would pull the handle away from the pointer, back to the
    // stored interval.
    if (!m_chart->isSliderDown()) {
        // Without the blocker, setValue would emit valueChanged; the slider is not held, so the
        // handler would take the refresh for an edit and write it back to the controller.
        const QSignalBlocker quiet(m_chart);
        m_chart->setValue(model.chartSliderPosition);
    }
    setTextIfChanged(m_chartReadout, qText(model.chartReadout));
}

// The actions and the observer capture the controller and the pane by reference, so the controller
// must outlive the pane's use of them.
void bindGeneralSettings(GeneralSettings& pane, ControllerBridge& bridge)
{
    FanController& controller = bridge.controller();
    GeneralSettings::Actions actions;
    actions.launchAtLogin = [&controller](bool on) { controller.setLaunchAtLogin(on); };
    actions.hideDockIcon = [&controller](bool on) { controller.setHideDockIcon(on); };
    actions.unit = [&controller](TemperatureUnit unit) { controller.setUnit(unit); };
    actions.updateInterval = [&controller](double seconds) { controller.setUpdateInterval(seconds); };
    actions.chartRefreshInterval = [&controller](double seconds) { controller.setChartRefreshInterval(seconds); };
    actions.showAllSensors = [&controller](bool on) { controller.setShowAllSensors(on); };
    pane.setActions(std::move(actions));
    // The first function gathers the input from the controller and the second turns it into a
    // model and draws it. The decimal point is looked up on each draw, so the readout follows the
    // default locale of that moment.
    bridge.observeSection<GeneralSettingsInput>(
        &pane, "generalSettings", [&controller] { return generalSettingsInput(controller); },
        [&pane](const GeneralSettingsInput& input) { pane.render(generalSettingsModel(input, decimalPoint())); });
}

} // namespace tavelin
