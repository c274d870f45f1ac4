/*
 * Builds the five mode panes once, shows the one for the model's kind and redraws it from each new
 * model, while user input leaves as edits through one callback. The handlers read ranges and
 * sensor ids from the stored model, so render saves the model before it touches a pane. Values
 * written by render must not come back as edits; signal blockers, user-only signals and late
 * connections see to that. The ramp preview at the end paints from its own copy of the sensor
 * pane's model and sends nothing back.
 */
#include "ui/editors/FanModeEditor.h"

#include "ui/chart/ChartMapping.h"
#include "ui/chart/ChartPainting.h"
#include "ui/chart/ChartPath.h"
#include "ui/chart/ChartTicks.h"
#include "ui/common/CardBackground.h"
#include "ui/common/CheckBox.h"
#include "ui/common/SegmentedControl.h"
#include "ui/common/TitledStepper.h"
#include "ui/editors/CurveEditor.h"
#include "ui/editors/ProfileEditor.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <climits>
#include <cmath>

namespace tavelin {

namespace {

constexpr double rpmStep = 50;

// QSlider works in int, and casting a double outside that range is undefined, so the value is
// clamped first. Half the int range leaves room for the low + 1 in renderConstant and for the
// distance between both ends. A speed that is not finite becomes 0; 1234.5 becomes 1235.
int sliderPosition(double rpm)
{
    if (!std::isfinite(rpm))
        return 0;
    return static_cast<int>(std::clamp(std::round(rpm), double {INT_MIN / 2}, double {INT_MAX / 2}));
}

QLabel* wrappingLabel(const char* objectName, const QString& text, theme::TextStyle style, Tint tint, QWidget* parent)
{
    QLabel* label = makeStyledLabel(objectName, text, style, tint, parent);
    label->setWordWrap(true);
    return label;
}

// Writing and parsing the speed field share this locale, so the decimal sign the field shows is
// also the one it reads. Without group separators 2400 stays "2400".
QLocale numberLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Up to 12 significant digits keep a fractional speed intact: 2400.5 shows as it is, and 2400 gets
// no trailing zeros. A speed that is not finite leaves the field empty.
QString rpmFieldText(double rpm)
{
    if (!std::isfinite(rpm))
        return {};
    return numberLocale().toString(rpm, 'g', 12);
}

// The control moves into the new row, which then owns it, so callers may create it without a
// parent. The caller still has to put the returned row into a layout.
QWidget* labelled(const QString& title, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(makeStyledLabel("", title, theme::TextStyle::body, Tint::primary, row));
    control->setParent(row);
    layout->addWidget(control);
    return row;
}

} // namespace

// Every pane is built here and starts hidden; the first render reveals one through showKind. The
// two embedded editors are not made yet, because they need a model to start from.
FanModeEditor::FanModeEditor(QWidget* parent)
    : QWidget(parent)
    , m_kinds(new SegmentedControl(QStringLiteral("modeKind"), this))
{
    setObjectName(QStringLiteral("fanModeEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    QStringList titles;
    // The segments follow allKinds, and a chosen index is looked up in allKinds again. render
    // selects by the number of the kind itself, so the order of allKinds has to agree with the
    // enum's values.
    for (const ModeDraft::Kind kind : ModeDraft::allKinds)
        titles << qText(rawValue(kind));
    m_kinds->setSegments(titles);
    m_kinds->setAccessibleName(QStringLiteral("Mode"));
    column->addWidget(m_kinds, 0, Qt::AlignLeft);
    connect(m_kinds, &SegmentedControl::chosen, this, [this](int index) {
        edit(modeDraftEdit::SetKind {ModeDraft::allKinds[static_cast<std::size_t>(index)]});
    });

    auto* host = new QWidget(this);
    // At least 180 high, so a short pane does not make the sheet jump, and never less than the
    // pane needs (a fixed minimum height would squeeze a tall pane instead of letting it scroll).
    auto* strut = new QHBoxLayout(host);
    strut->setContentsMargins(0, 0, 0, 0);
    strut->addStrut(180);
    auto* panes = new QVBoxLayout;
    strut->addLayout(panes);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    // The slot is the numeric value of the kind, because pane() indexes with the cast enum.
    // Reordering ModeDraft::Kind without reordering these lines would show the wrong pane.
    m_panes[0] = buildAutomaticPane();
    m_panes[1] = buildProfilePane();
    m_panes[2] = buildConstantPane();
    m_panes[3] = buildSensorPane();
    m_panes[4] = buildCurvePane();
    for (QWidget* pane : m_panes) {
        pane->setParent(host);
        pane->setVisible(false);
        panes->addWidget(pane);
    }
    // The stretch takes up spare height, so a short pane stays at the top of the host.
    panes->addStretch(1);
    column->addWidget(host, 1);
}

// The kind must be one of the five enum values; the index is not checked.
QWidget* FanModeEditor::pane(ModeDraft::Kind kind) const
{
    return m_panes[static_cast<int>(kind)];
}

CurveEditor* FanModeEditor::curveEditor() const
{
    return m_curveEditor;
}

ProfileEditor* FanModeEditor::profileEditor() const
{
    return m_profileEditor;
}

// This pane is fixed text: no widget in it is kept for later, and render has nothing to update for
// its kind.
QWidget* FanModeEditor::buildAutomaticPane()
{
    auto* surface = new InsetSurface(14, 10, this);
    surface->setObjectName(QStringLiteral("automaticPane"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(makeSymbolLabel(QStringLiteral("a.circle.fill"), Tint::secondary, 22, surface), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(makeStyledLabel("automaticTitle", fanModeEditorText::automaticTitle, theme::TextStyle::headline,
                                     Tint::primary, surface));
    texts->addWidget(wrappingLabel("automaticMessage", fanModeEditorText::automaticMessage, theme::TextStyle::callout,
                                   Tint::secondary, surface));
    row->addLayout(texts, 1);
    surface->contentLayout()->addLayout(row);
    return surface;
}

// The field, the slider and the three buttons all change the same draft speed through SetRPM. None
// of them updates the others directly; they come together again when renderConstant runs with the
// new draft.
QWidget* FanModeEditor::buildConstantPane()
{
    auto* surface = new InsetSurface(12, 10, this);
    surface->setObjectName(QStringLiteral("constantPane"));
    QBoxLayout* column = surface->contentLayout();
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeStyledLabel("fixedTitle", fanModeEditorText::fixedTitle, theme::TextStyle::headline,
                                     Tint::primary, surface));
    texts->addWidget(makeStyledLabel("fixedMessage", fanModeEditorText::fixedMessage, theme::TextStyle::caption,
                                     Tint::secondary, surface));
    header->addLayout(texts);
    header->addStretch(1);
    m_rpmField = new QLineEdit(surface);
    m_rpmField->setObjectName(QStringLiteral("rpmField"));
    m_rpmField->setAccessibleName(QStringLiteral("RPM"));
    m_rpmField->setFixedWidth(76);
    m_rpmField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_rpmField, 0, Qt::AlignBaseline);
    header->addSpacing(4);
    m_percent = makeStyledLabel("rpmPercent", {}, theme::TextStyle::callout, Tint::secondary, surface);
    header->addWidget(m_percent, 0, Qt::AlignBaseline);
    column->addLayout(header);
    // This signal comes on Return and also when the field loses focus, so it can arrive without
    // anything having been typed. commitRPMField sorts that out by the modified flag.
    connect(m_rpmField, &QLineEdit::editingFinished, this, [this] { commitRPMField(); });

    auto* slider = new QHBoxLayout;
    slider->setSpacing(8);
    m_lo = makeStyledLabel("speedLow", {}, theme::TextStyle::caption2, Tint::secondary, surface);
    m_hi = makeStyledLabel("speedHigh", {}, theme::TextStyle::caption2, Tint::secondary, surface);
    m_speed = new QSlider(Qt::Horizontal, surface);
    m_speed->setObjectName(QStringLiteral("speedSlider"));
    m_speed->setAccessibleName(QStringLiteral("Speed"));
    // The same step as the snapping below, so an arrow key moves from one grid point to the next,
    // such as 1200 to 1250.
    m_speed->setSingleStep(static_cast<int>(rpmStep));
    m_speed->setPageStep(500);
    slider->addWidget(m_lo);
    slider->addWidget(m_speed, 1);
    slider->addWidget(m_hi);
    column->addLayout(slider);
    connect(m_speed, &QSlider::valueChanged, this, [this](int value) {
        // The slider moves in steps of 50 rpm from the minimum; its top end stays reachable.
        const double lo = m_model.constant.lo;
        const double hi = m_model.constant.hi;
        // With a range of 1200 to 5970, position 1237 gives 37 / 50, rounded to one step, so 1250.
        // Position 5970 would round to 95 steps, which is 5950, so the top is tested first and
        // gives hi itself. The min covers the opposite case, where rounding up would pass hi.
        const double snapped = value >= m_speed->maximum() ? hi : std::min(hi, lo + std::round((value - lo) / rpmStep) * rpmStep);
        edit(modeDraftEdit::SetRPM {snapped});
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto smallButton = [surface](const char* name) {
        auto* button = new QPushButton(surface);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(theme::font(theme::TextStyle::callout));
        return button;
    };
    m_minimum = smallButton("rpmMinimum");
    m_half = smallButton("rpmHalf");
    // Only this title is fixed; the other two name the fan's limits and are filled in by
    // renderConstant.
    m_half->setText(QStringLiteral("50%"));
    m_maximum = smallButton("rpmMaximum");
    buttons->addWidget(m_minimum);
    buttons->addWidget(m_half);
    buttons->addWidget(m_maximum);
    buttons->addStretch(1);
    m_measured = makeStyledLabel("measuredNow", {}, theme::TextStyle::caption, Tint::secondary, surface);
    buttons->addWidget(m_measured);
    column->addLayout(buttons);
    // The buttons read the model when clicked, not when built, so they follow a range that changed
    // in between.
    connect(m_minimum, &QPushButton::clicked, this, [this] { edit(modeDraftEdit::SetRPM {m_model.constant.lo}); });
    connect(m_half, &QPushButton::clicked, this, [this] { edit(modeDraftEdit::SetRPM {m_model.constant.halfRPM}); });
    connect(m_maximum, &QPushButton::clicked, this, [this] { edit(modeDraftEdit::SetRPM {m_model.constant.hi}); });
    return surface;
}

QWidget* FanModeEditor::buildSensorPane()
{
    auto* surface = new InsetSurface(12, 10, this);
    surface->setObjectName(QStringLiteral("sensorPane"));
    QBoxLayout* column = surface->contentLayout();
    column->setSpacing(12);
    m_rampSensor = new QComboBox;
    m_rampSensor->setObjectName(QStringLiteral("rampSensor"));
    m_rampSensor->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    column->addWidget(labelled(QStringLiteral("Sensor"), m_rampSensor, surface), 0, Qt::AlignLeft);
    // activated comes only from the user's choice, not from setCurrentIndex, so rendering sends no
    // edit. The row number equals the position in the model's sensor list because renderSensors
    // fills the picker in that order; the bounds check covers an index with no such entry.
    connect(m_rampSensor, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < m_model.sensor.sensors.size())
            edit(modeDraftEdit::SetSensor {m_model.sensor.sensors[static_cast<std::size_t>(index)].id});
    });

    auto* steppers = new QHBoxLayout;
    steppers->setSpacing(16);
    m_start = new TitledStepper(QStringLiteral("rampStart"));
    m_top = new TitledStepper(QStringLiteral("rampTop"));
    steppers->addWidget(labelled(fanModeEditorText::startLabel, m_start, surface));
    steppers->addWidget(labelled(fanModeEditorText::maxLabel, m_top, surface));
    steppers->addStretch(1);
    column->addLayout(steppers);
    // Both steppers report degrees Celsius whatever unit is shown. Raising the start to the
    // maximum or beyond also moves the maximum; that happens in reduce, and the second stepper
    // learns of it through the next render.
    connect(m_start, &TitledStepper::stepped, this,
            [this](double celsius) { edit(modeDraftEdit::SetStartTemp {celsius}); });
    connect(m_top, &TitledStepper::stepped, this,
            [this](double celsius) { edit(modeDraftEdit::SetMaxTemp {celsius}); });

    m_preview = new RampPreview(surface);
    column->addWidget(m_preview);
    return surface;
}

QWidget* FanModeEditor::buildCurvePane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("curvePane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_curveSensor = new QComboBox;
    m_curveSensor->setObjectName(QStringLiteral("curveSensor"));
    m_curveSensor->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    column->addWidget(labelled(QStringLiteral("Sensor"), m_curveSensor, pane), 0, Qt::AlignLeft);
    // Sends the same SetSensor edit as the ramp's picker: the draft has one sensor for both kinds,
    // so a choice made here is also found in the ramp pane.
    connect(m_curveSensor, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < m_model.curve.sensors.size())
            edit(modeDraftEdit::SetSensor {m_model.curve.sensors[static_cast<std::size_t>(index)].id});
    });
    // An empty holder that keeps the editor's place between the picker and the check box. showKind
    // puts a new CurveEditor into it each time the pane is shown.
    m_curveSlot = new QWidget(pane);
    auto* slot = new QVBoxLayout(m_curveSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_curveSlot);
    auto* handOff = new QVBoxLayout;
    handOff->setSpacing(4);
    m_handOff = new CheckBox(fanModeEditorText::handOffToggle, pane);
    m_handOff->setObjectName(QStringLiteral("systemBelowCurve"));
    m_handOff->setFont(theme::font(theme::TextStyle::callout));
    handOff->addWidget(m_handOff);
    m_explanation = wrappingLabel("handOffExplanation", {}, theme::TextStyle::caption, Tint::secondary, pane);
    handOff->addWidget(m_explanation);
    column->addLayout(handOff);
    // Unlike clicked, toggled also fires when code changes the box, which is why render blocks its
    // signals around setChecked.
    connect(m_handOff, &QCheckBox::toggled, this, [this](bool on) { edit(modeDraftEdit::SetSystemBelow {on}); });
    return pane;
}

// Only the frame: showKind adds the ProfileEditor to this layout when the kind is chosen and
// deletes it when another kind is shown.
QWidget* FanModeEditor::buildProfilePane()
{
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("profilePane"));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    return pane;
}

// Until onEdit has set a callback, edits are dropped. The callback may call render before it
// returns, so m_model can have changed once this call is over.
void FanModeEditor::edit(const ModeDraftEdit& change) const
{
    if (m_edit)
        m_edit(change);
}

// m_model must already hold the new model, because a fresh embedded editor takes its first values
// from there. An editor that exists is left alone when its own kind is shown again.
void FanModeEditor::showKind(ModeDraft::Kind kind)
{
    for (const ModeDraft::Kind each : ModeDraft::allKinds)
        pane(each)->setVisible(each == kind);
    // An embedded editor's selection and drag last only while its pane is shown.
    if (kind != ModeDraft::Kind::curve && m_curveEditor)
        delete m_curveEditor.data();
    // Deleting a widget clears its QPointer and takes it out of its layout, so the tests for
    // creating an editor below, and those in render, see that it is gone.
    if (kind != ModeDraft::Kind::profile && m_profileEditor)
        delete m_profileEditor.data();
    if (kind == ModeDraft::Kind::curve && !m_curveEditor) {
        // The rpm range is handed over only here; renderCurve repeats the other values but not
        // this one. The max keeps the upper limit from falling below the lower when a fan reports
        // them reversed.
        const CurveEditorInput& input = m_model.curve.editor;
        m_curveEditor = new CurveEditor(input.points, input.fan.minRPM, std::max(input.fan.minRPM, input.fan.maxRPM),
                                        input.unit, input.currentTemp, input.systemBelow, m_curveSlot);
        connect(m_curveEditor, &CurveEditor::pointsEdited, this,
                [this](const std::vector<CurvePoint>& points) { edit(modeDraftEdit::SetPoints {points}); });
        m_curveSlot->layout()->addWidget(m_curveEditor);
    }
    if (kind == ModeDraft::Kind::profile && !m_profileEditor) {
        QWidget* host = pane(ModeDraft::Kind::profile);
        m_profileEditor = new ProfileEditor(host);
        renderProfile(m_model.profile);
        // Connected after the first render: the host's own values are no edit.
        connect(m_profileEditor, &ProfileEditor::profileChanged, this,
                [this] { edit(modeDraftEdit::SetProfile {m_profileEditor->profile()}); });
        host->layout()->addWidget(m_profileEditor);
    }
}

// The editor must exist: neither this nor renderProfile checks the pointer. render tests it before
// calling, and showKind calls renderProfile right after creating its editor.
void FanModeEditor::renderCurve(const CurveEditorInput& input)
{
    m_curveEditor->setUnit(input.unit);
    m_curveEditor->setCurrentTemp(input.currentTemp);
    m_curveEditor->setSystemBelow(input.systemBelow);
    m_curveEditor->setPoints(input.points);
}

// On the render that opens the profile pane this runs twice with the same values, first from
// showKind and then from render itself.
void FanModeEditor::renderProfile(const ProfileEditorInput& input)
{
    m_profileEditor->setHasChassisSensors(input.hasChassisSensors);
    m_profileEditor->setFan(input.fan);
    m_profileEditor->setUnit(input.unit);
    m_profileEditor->setLiveSensors(input.liveSensors);
    m_profileEditor->setProfile(input.profile);
}

void FanModeEditor::render(const FanModeEditorModel& model)
{
    // The flag is needed because the first model may equal the default one in m_model; without it
    // that render would be skipped and no pane would ever be shown.
    if (m_rendered && model == m_model)
        return;
    // The order matters here: the old kind is compared before m_model is overwritten, and m_model
    // is set before showKind reads it.
    const bool kindChanged = !m_rendered || model.kind != m_model.kind;
    m_rendered = true;
    m_model = model;
    m_kinds->setSelected(static_cast<int>(model.kind));
    if (kindChanged)
        showKind(model.kind);
    switch (model.kind) {
    case ModeDraft::Kind::automatic:
        break;
    case ModeDraft::Kind::constant:
        renderConstant(model.constant);
        break;
    case ModeDraft::Kind::sensor:
        renderSensors(m_rampSensor, model.sensor.sensors, model.sensor.selected);
        m_start->render(model.sensor.startTemp, model.sensor.unit, model.sensor.startLow, model.sensor.startHigh);
        m_top->render(model.sensor.maxTemp, model.sensor.unit, model.sensor.maxLow, model.sensor.maxHigh);
        m_preview->render(model.sensor);
        break;
    case ModeDraft::Kind::curve: {
        renderSensors(m_curveSensor, model.curve.sensors, model.curve.selected);
        // setChecked emits toggled when the state changes, which would send the host's own value
        // back as SetSystemBelow. The braces of this case end the blocking.
        const QSignalBlocker blocker(m_handOff);
        m_handOff->setChecked(model.curve.systemBelow);
        setTextIfChanged(m_explanation, qText(model.curve.explanation));
        if (m_curveEditor)
            renderCurve(model.curve.editor);
        break;
    }
    case ModeDraft::Kind::profile:
        if (m_profileEditor)
            renderProfile(model.profile);
        break;
    }
}

void FanModeEditor::renderConstant(const ConstantPaneModel& pane)
{
    // A field the user is typing in keeps what they typed until they commit it.
    if (!m_rpmField->hasFocus() || !m_rpmField->isModified()) {
        const QString text = rpmFieldText(pane.rpm);
        // setText moves the cursor and drops the selection, so it is called only for a different
        // text. That spares a user who has clicked into the field but not typed while new readings
        // arrive.
        if (m_rpmField->text() != text)
            m_rpmField->setText(text);
        // When the texts already match, setText is skipped and does not reset the flag. Left set,
        // it would make the field look half typed and hold back later updates while it has the
        // focus.
        m_rpmField->setModified(false);
    }
    setTextIfChanged(m_percent, qText(pane.percentText));
    setTextIfChanged(m_lo, qText(pane.loText));
    setTextIfChanged(m_hi, qText(pane.hiText));
    {
        // setRange can move the value and setValue changes it, and each would emit valueChanged.
        // The handler would then snap a typed 1237 to 1250 and send that as an edit.
        const QSignalBlocker blocker(m_speed);
        const int low = sliderPosition(pane.lo);
        // The upper end stays at least one above the lower. This matters when hi is not finite:
        // sliderPosition gives 0 for it, and with a minimum of 1200 the range becomes 1200 to
        // 1201. A draft speed outside the range only pins the handle to an end; the field still
        // shows the real value.
        m_speed->setRange(low, std::max(sliderPosition(pane.hi), low + 1));
        m_speed->setValue(sliderPosition(pane.rpm));
    }
    m_minimum->setText(qText(pane.minimumTitle));
    m_maximum->setText(qText(pane.maximumTitle));
    setTextIfChanged(m_measured, qText(pane.measuredText));
}

// Each row keeps its sensor's id as item data. Comparing those ids with the new list, in order,
// tells a changed set of sensors, which needs a rebuild, from new readings, which need only new
// texts.
void FanModeEditor::renderSensors(QComboBox* picker,
                                  const std::vector<SensorChoice>& sensors,
                                  std::optional<std::size_t> selected)
{
    const QSignalBlocker blocker(picker);
    // The count is compared first, so the loop below can index the picker by the list's positions;
    // it stops at the first id that differs.
    bool sameIDs = picker->count() == static_cast<int>(sensors.size());
    for (std::size_t i = 0; sameIDs && i < sensors.size(); ++i)
        sameIDs = picker->itemData(static_cast<int>(i)).toString() == qText(sensors[i].id);
    if (!sameIDs) {
        picker->clear();
        for (const SensorChoice& sensor : sensors)
            picker->addItem(qText(sensor.text), qText(sensor.id));
    } else {
        // Only the readings changed: retitle in place so an open list stays open.
        for (std::size_t i = 0; i < sensors.size(); ++i)
            if (picker->itemText(static_cast<int>(i)) != qText(sensors[i].text))
                picker->setItemText(static_cast<int>(i), qText(sensors[i].text));
    }
    // Filling an empty combo box selects its first row by itself, so the index is set in every
    // case. -1 leaves nothing selected when the draft's sensor is not among the live ones.
    picker->setCurrentIndex(selected ? static_cast<int>(*selected) : -1);
}

void FanModeEditor::commitRPMField()
{
    // Leaving the field untouched must not count as an edit. The flag also stops a second commit
    // when Return is followed by loss of focus.
    if (!m_rpmField->isModified())
        return;
    // Cleared before the edit goes out, so that a render started by the callback may write the
    // field although it still has the focus.
    m_rpmField->setModified(false);
    bool ok = false;
    const double typed = numberLocale().toDouble(m_rpmField->text().trimmed(), &ok);
    // Text that does not parse to a finite number sends no edit, and the field goes back to the
    // draft's speed. A number is sent as typed, with no snapping to the slider's 50 rpm steps.
    if (ok && std::isfinite(typed))
        edit(modeDraftEdit::SetRPM {typed});
    // Whatever was typed, the field shows the draft again.
    m_rpmField->setText(rpmFieldText(ok && std::isfinite(typed) ? typed : m_model.constant.rpm));
}

RampPreview::RampPreview(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rampPreview"));
    setFixedHeight(130);
    setMinimumWidth(240);
}

// An equal pane is not repainted. This holds for the first call too, since the widget already
// paints from the default pane.
void RampPreview::render(const SensorPaneModel& pane)
{
    if (pane == m_pane)
        return;
    m_pane = pane;
    update();
}

void RampPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont caption = theme::font(theme::TextStyle::caption);
    painter.setFont(caption);
    const QFontMetricsF metrics(caption);
    // Room for the "Now" label above, the rpm labels at the leading side and the degrees below.
    const double top = metrics.height() + 4;
    const double left = metrics.horizontalAdvance(QStringLiteral("00000")) + 6;
    const double bottom = metrics.height() * 2 + 6;
    const double right = 8;
    // The plot is kept at least one pixel wide and high, so a widget smaller than its margins does
    // not give the mapping an empty or negative area.
    const ChartRect plot {left, top, std::max(1.0, width() - left - right), std::max(1.0, height() - top - bottom)};
    // The axis runs from the first to the last corner, which are already in the display unit. A
    // ramp from 50 to 80 °C gives 20 to 110, or 68 to 230 in Fahrenheit.
    const ChartRange x {m_pane.preview[0][0], m_pane.preview[3][0]};
    const ChartRange y {m_pane.rpmLow, m_pane.rpmHigh};
    const ChartMapping mapping(x, y, plot);
    const std::vector<double> xTicks = niceTicks(mapping.xDomain());
    const std::vector<double> yTicks = niceTicks(mapping.yDomain(), 3);
    drawChartGrid(painter, mapping, xTicks, yTicks, palette());
    const auto number = [](double value) { return QString::number(std::llround(value)); };
    drawYAxisLabels(painter, mapping, yTicks, number, palette());
    drawXAxisLabels(painter, mapping, xTicks, number, palette(), width());
    painter.setFont(caption);
    painter.setPen(theme::tintColor(Tint::secondary, palette()));
    painter.drawText(QRectF(0, 0, left - 4, top), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("rpm"));
    painter.drawText(QRectF(left, height() - metrics.height() - 1, plot.width, metrics.height()), Qt::AlignCenter,
                     qText(m_pane.temperatureAxis));

    std::vector<ChartPoint> corners;
    for (const auto& corner : m_pane.preview)
        corners.push_back({corner[0], corner[1]});
    drawChartLine(painter, chartLinePath(toPixels(mapping, corners), ChartInterpolation::linear),
                  theme::tintColor(Tint::accent, palette()), 2);

    if (m_pane.now) {
        const QColor orange = theme::tintColor(Tint::orange, palette());
        // A reading beyond the axis is held at the plot's edge, so the rule stays visible; its
        // label still gives the true temperature.
        const double ruleX = std::clamp(mapping.pixelX(m_pane.now->x), plot.left, plot.left + plot.width);
        painter.setPen(QPen(orange, 1));
        painter.drawLine(QPointF(ruleX, plot.top), QPointF(ruleX, plot.top + plot.height));
        const QFont small = theme::font(theme::TextStyle::caption2);
        painter.setFont(small);
        const QString text = qText(m_pane.now->text);
        const double textWidth = QFontMetricsF(small).horizontalAdvance(text);
        // Trailing: the label ends at the rule; leading: it starts there. Always inside the chart.
        double textX = m_pane.now->trailing ? ruleX - textWidth - 2 : ruleX + 2;
        // The inner max keeps the upper bound from going below 0, which std::clamp does not allow.
        // A label wider than the widget then starts at the left edge.
        textX = std::clamp(textX, 0.0, std::max(0.0, width() - textWidth));
        painter.drawText(QRectF(textX, 0, textWidth + 1, top - 2), Qt::AlignLeft | Qt::AlignBottom, text);
    }
}

} // namespace tavelin
