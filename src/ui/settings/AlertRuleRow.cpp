/*
 * Builds one alert rule's row once, then refreshes it in place. The constructor lays out the fixed
 * parts and an empty editor strip; render takes each new model, calls rebuildEditor only when the
 * set of editor controls differs, and then writes the values. User edits leave through m_actions,
 * carrying the index and kind of m_model, the model last rendered. The row changes no rule itself.
 */
#include "ui/settings/AlertRuleRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/CheckBox.h"
#include "ui/common/FormBinding.h"
#include "ui/common/OptionalAction.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Theme.h"

namespace tavelin {

// The actions are held by reference, so the caller's struct must outlive the row, and a callback
// replaced in it later takes effect at the next click.
AlertRuleRow::AlertRuleRow(const Actions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_enabled(new CheckBox(this))
    , m_name(makeStyledLabel("alertRuleName", {}, theme::TextStyle::body, Tint::primary, this, QFont::Medium))
    , m_summary(makeStyledLabel("alertRuleSummary", {}, theme::TextStyle::caption2, Tint::secondary, this))
    , m_sound(new CheckBox("Sound", this))
    , m_delete(makeSymbolButton("deleteAlertRule", "trash", Tint::secondary, this))
    , m_editor(new QWidget(this))
    , m_editorRow(new QHBoxLayout(m_editor))
{
    setObjectName("alertRuleRow");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 2 + 6, 12, 2 + 6);
    column->setSpacing(6);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    m_enabled->setObjectName("alertRuleEnabled");
    m_enabled->setAccessibleName("Enabled");
    first->addWidget(m_enabled);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(m_name);
    titles->addWidget(m_summary);
    first->addLayout(titles, 1);
    m_sound->setObjectName("alertRuleSound");
    m_sound->setFont(theme::font(theme::TextStyle::caption));
    first->addWidget(m_sound);
    // Rules that cannot be deleted keep the button's room, so every "Sound" lines up.
    QSizePolicy keepRoom = m_delete->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_delete->setSizePolicy(keepRoom);
    first->addWidget(m_delete);
    column->addLayout(first);

    m_editor->setObjectName("alertRuleEditor");
    m_editorRow->setContentsMargins(28, 0, 0, 0);
    m_editorRow->setSpacing(14);
    // This stretch stays the last item for good: it pushes the controls left, and rebuildEditor
    // inserts ahead of it.
    m_editorRow->addStretch(1);
    column->addWidget(m_editor);

    // clicked, not toggled: only the user's clicks write.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { runIfSet(m_actions.enabled, m_model.index, on); });
    connect(m_sound, &QCheckBox::clicked, this, [this](bool on) { runIfSet(m_actions.sound, m_model.index, on); });
    connect(m_delete, &QToolButton::clicked, this, [this] { runIfSet(m_actions.remove, m_model.index); });
}

void AlertRuleRow::rebuildEditor(const AlertRuleRowModel& model)
{
    // Stops at the one item left, the stretch: two steppers make a count of 3, so the loop runs
    // twice. takeAt only detaches an item, so both the widget and its item are deleted here.
    while (m_editorRow->count() > 1) {
        QLayoutItem* item = m_editorRow->takeAt(0);
        delete item->widget();
        delete item;
    }
    // The deleted controls are still pointed to from here, so these are reset before anything
    // reads them.
    m_level = nullptr;
    m_steppers.clear();
    m_shape.clear();
    m_hasLevel = model.levelIndex.has_value();
    int position = 0;
    if (m_hasLevel) {
        m_level = new QComboBox(m_editor);
        m_level->setObjectName("alertLevel");
        m_level->setAccessibleName("Level");
        m_level->addItems({"Serious", "Critical"});
        m_level->setFont(theme::font(theme::TextStyle::caption));
        m_level->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // activated fires for the user's choice only, not for setCurrentIndex. Index 1 is
        // "Critical" by the order of the items above.
        connect(m_level, &QComboBox::activated, this, [this](int index) {
            runIfSet(m_actions.level, m_model.index, m_model.kind,
                     index == 1 ? AlertRule::ThermalLevel::critical : AlertRule::ThermalLevel::serious);
        });
        m_editorRow->insertWidget(position++, m_level);
    }
    for (const AlertStepperModel& stepper : model.steppers) {
        // Copied because the handler below outlives the model that `stepper` belongs to.
        const AlertParameter parameter = stepper.parameter;
        auto* box = new LabelledStepper("alertStepper", {}, m_editor);
        box->setProperty("parameter", static_cast<int>(parameter));
        box->setFont(theme::font(theme::TextStyle::caption));
        box->setRange(stepper.minimum, stepper.maximum);
        box->setSingleStep(stepper.step);
        // A number being typed is reported once it is finished, not at each digit.
        box->setKeyboardTracking(false);
        // Connected after setRange, which can move the box's initial 0 up to the minimum and would
        // otherwise report that as an edit.
        connect(box, &QSpinBox::valueChanged, this, [this, parameter](int value) {
            runIfSet(m_actions.parameter, m_model.index, m_model.kind, parameter, value);
        });
        m_editorRow->insertWidget(position++, box);
        // m_steppers and m_shape grow together in the model's order, which lets render pair box i
        // with stepper i.
        m_steppers.push_back(box);
        m_shape.push_back(parameter);
    }
}

void AlertRuleRow::render(const AlertRuleRowModel& model, TemperatureUnit unit)
{
    std::vector<AlertParameter> shape;
    for (const AlertStepperModel& stepper : model.steppers)
        shape.push_back(stepper.parameter);
    // The order of parameters counts too. With an equal shape the widgets survive, and so does the
    // keyboard focus in them.
    if (shape != m_shape || model.levelIndex.has_value() != m_hasLevel)
        rebuildEditor(model);
    // Stored before the controls are filled, so a handler that runs from here on reads the new
    // index and kind.
    m_model = model;
    const bool unitChanged = unit != m_unit;
    m_unit = unit;
    {
        const QSignalBlocker quietEnabled(m_enabled);
        m_enabled->setChecked(model.enabled);
        const QSignalBlocker quietSound(m_sound);
        m_sound->setChecked(model.playSound);
    }
    setTextIfChanged(m_name, qText(model.name));
    setTextIfChanged(m_summary, qText(model.summary));
    m_sound->setEnabled(model.soundEnabled);
    m_delete->setVisible(model.deletable);
    setButtonHelp(m_delete, qText(model.deleteHelp));
    m_editor->setVisible(model.enabled && (!model.steppers.empty() || model.levelIndex));
    if (m_level && model.levelIndex) {
        const QSignalBlocker quiet(m_level);
        m_level->setCurrentIndex(*model.levelIndex);
    }
    for (std::size_t i = 0; i < m_steppers.size() && i < model.steppers.size(); ++i) {
        LabelledStepper* box = m_steppers[i];
        const AlertParameter parameter = model.steppers[i].parameter;
        // A new box has no "labelled" property, which reads as false, so it gets its label on its
        // first render. After that only a unit change needs new functions, since they capture the
        // unit.
        if (unitChanged || !box->property("labelled").toBool()) {
            box->setProperty("labelled", true);
            box->setLabel([parameter, unit](int value) { return qText(alertStepperLabel(parameter, value, unit)); },
                          [parameter, unit](double shown) { return alertStepperValue(parameter, shown, unit); });
        }
        formField::show(box, model.steppers[i].value);
    }
    setDimmed(this, !model.enabled);
}

} // namespace tavelin
