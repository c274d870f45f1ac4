/*
 * Edits one cooling profile in two panels, curves and tuning, around m_editor, which holds the
 * profile and the selection. A control's signal calls edit(), which changes m_editor, renders
 * again and emits profileChanged() only if the profile itself differs; the setters never emit it.
 * render() derives plain models from the profile, fan, unit and sensors and writes them to the
 * widgets, blocking signals where a write would come back as an edit. Handlers look up ids in the
 * models and option lists of the last render, so these must always match what the widgets show.
 */
#include "ui/editors/ProfileEditor.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/CardBackground.h"
#include "ui/common/CheckBox.h"
#include "ui/common/TitledStepper.h"
#include "ui/editors/PercentCurveChart.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// A sensor or curve name in a menu: "&" would otherwise mark a mnemonic.
QString menuText(const std::string& text)
{
    // "A&B" becomes "A&&B", which the menu shows as "A&B".
    return qText(text).replace('&', "&&");
}

// One curve's tab: a dot in the curve's colour and its name on a capsule, tinted while active.
class CurveTab final : public QAbstractButton
{
public:
    explicit CurveTab(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFont(theme::font(theme::TextStyle::caption));
        setCursor(Qt::PointingHandCursor);
    }

    // The size hint depends on the name, so the layout must be told through updateGeometry();
    // update() covers changes of colour alone.
    void setModel(const CurveTabModel& model)
    {
        m_model = model;
        // Not setText(): an "&" in a sensor's name would make a shortcut of the next letter.
        m_name = qText(model.name);
        setAccessibleName(m_name);
        setProperty("active", model.active);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Padding, dot, gap, name, padding: 9 + 7 + 5 + name + 9, so a name 40 px wide gives a tab
        // 70 px wide.
        const QFontMetricsF metrics(font());
        return QSizeF(padding * 2 + dot + spacing + metrics.horizontalAdvance(m_name), metrics.height() + 7).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        // Inset by half a pixel so that the 1 px outline of the active tab is not clipped at the
        // edge; half the height as radius gives round ends.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = shape.height() / 2;
        painter.setPen(m_model.active ? QPen(theme::tintColor(m_model.tint, pal, 0.55), 1) : QPen(Qt::NoPen));
        painter.setBrush(m_model.active ? theme::tintColor(m_model.tint, pal, 0.18)
                                        : theme::tintColor(Tint::secondary, pal, 0.1));
        painter.drawRoundedRect(shape, radius, radius);

        // Active and enabled are independent. The capsule shows which curve is being edited, while
        // the dot's colour and the strength of the name show whether that curve is enabled.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_model.enabled ? theme::tintColor(m_model.tint, pal)
                                         : theme::tintColor(Tint::secondary, pal, 0.4));
        painter.drawEllipse(QPointF(padding + dot / 2, height() / 2.0), dot / 2, dot / 2);

        painter.setPen(theme::tintColor(Tint::primary, pal, m_model.enabled ? 1.0 : 0.6));
        // The name starts at 9 + 7 + 5 = 21 px and leaves 9 px free at the right. Without a
        // mnemonic flag, drawText() shows "&" as it stands.
        painter.drawText(QRectF(padding + dot + spacing, 0, width() - padding * 2 - dot - spacing, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_name);
    }

private:
    static constexpr qreal padding = 9;
    static constexpr qreal dot = 7;
    static constexpr qreal spacing = 5;
    CurveTabModel m_model;
    QString m_name;
};

// "Add Sensor": a menu button drawn as a capsule, its symbol and title in the caption font.
class CapsuleMenuButton final : public QToolButton
{
public:
    explicit CapsuleMenuButton(QWidget* parent)
        : QToolButton(parent)
    {
        setFont(theme::font(theme::TextStyle::caption));
        // The button has no action of its own, so a press opens the menu at once.
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        // The fixed parts take 8 + 10 + 4 + 8 = 30 px; the title's width comes on top. The height
        // follows the same rule as a curve tab's, so both fit the same strip.
        const QFontMetricsF metrics(font());
        return QSizeF(horizontalPadding * 2 + symbolSize + spacing + metrics.horizontalAdvance(text()),
                      metrics.height() + 7)
            .toSize();
    }
    // The button may not shrink below its full title, so a crowded tab row has to scroll instead
    // of cutting the text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        const QRectF shape = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::tintColor(Tint::secondary, pal, isEnabled() ? 0.14 : 0.07));
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        const QColor ink = theme::tintColor(isEnabled() ? Tint::primary : Tint::secondary, pal);
        // Made for the device's pixel ratio, so the symbol stays sharp on dense screens, and
        // centred vertically by hand.
        painter.drawPixmap(QPointF(horizontalPadding, (height() - symbolSize) / 2.0),
                           symbolPixmap("plus", ink, symbolSize, painter.device()->devicePixelRatioF()));
        painter.setPen(ink);
        painter.drawText(QRectF(horizontalPadding + symbolSize + spacing, 0, width(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static constexpr int horizontalPadding = 8;
    static constexpr int symbolSize = 10;
    static constexpr int spacing = 4;
};

// The orange note under the tuning controls.
class CappedWarning final : public QWidget
{
public:
    explicit CappedWarning(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("cappedWarning");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(6);
        // Aligned to the top, so the symbol stays beside the first line when the text wraps.
        row->addWidget(makeSymbolLabel("exclamationmark.triangle.fill", Tint::orange, 13, this), 0, Qt::AlignTop);
        QLabel* text = makeStyledLabel("cappedWarningText", profileTuningText::cappedWarning, theme::TextStyle::caption,
                                       Tint::orange, this);
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::tintColor(Tint::orange, palette(), 0.1));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// The button has no text, so `help` serves as both its tooltip and its accessible name. The icon
// callback keeps the `symbol` pointer and not a copy of the string, so the string must outlive the
// button; the callers here pass literals.
QToolButton* makeSymbolButton(const char* objectName, const char* symbol, const char* help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setProperty("symbol", symbol);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setAutoRaise(true);
    // A pixmap has its colour baked in, so the icon is drawn inside this callback, from the
    // palette handed to it, rather than once at creation.
    followPalette(button, [symbol](QWidget& widget, const QPalette& inherited) {
        const QColor colour = theme::tintColor(Tint::secondary, inherited);
        QIcon icon;
        // One pixmap for normal and one for double density; QIcon picks the one that suits the
        // screen.
        for (qreal ratio : {1.0, 2.0})
            icon.addPixmap(symbolPixmap(symbol, colour, 13, ratio));
        static_cast<QToolButton&>(widget).setIcon(icon);
    });
    button->setIconSize(QSize(13, 13));
    return button;
}

// QSlider holds whole numbers only, so a slider counts steps from 0 to `steps`. The handlers
// multiply the position by the size of a step, and sliderPosition() goes the other way.
QSlider* makeSlider(const char* objectName, int steps, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(objectName);
    slider->setRange(0, steps);
    slider->setSingleStep(1);
    // Qt's default page step of 10 would jump half of a 20-step range.
    slider->setPageStep(1);
    return slider;
}

// The slider position for a value in multiples of `step` within the slider's range.
int sliderPosition(double value, double step, int steps)
{
    // NaN would pass through std::clamp, and converting it to int is undefined, so values that are
    // not finite go to position 0.
    if (!std::isfinite(value))
        return 0;
    // A response of 0.37 gives 0.37 / 0.05 = 7.4 and so position 7; a floor of 130 gives 26, held
    // at 20. The clamp comes before the cast because a double too large for int must not be
    // converted.
    return static_cast<int>(std::clamp(std::round(value / step), 0.0, static_cast<double>(steps)));
}

// Fills a sensor picker, keeping items (and an open popup) where the ids did not change.
void renderSensorPicker(QComboBox* box,
                        std::vector<SensorOption>& shown,
                        const std::vector<SensorOption>& options,
                        int index)
{
    // clear(), addItem() and setCurrentIndex() can change the current index; blocking keeps those
    // steps from being reported as changes.
    const QSignalBlocker blocker(box);
    // With both end iterators given, std::equal is false for lists of different length, so the
    // loop below can index `shown` and `options` alike.
    const bool sameIDs = std::equal(shown.begin(), shown.end(), options.begin(), options.end(),
                                    [](const auto& a, const auto& b) { return a.id == b.id; });
    if (!sameIDs) {
        // Sensors were added, removed or reordered, so the rows no longer match and all are
        // rebuilt.
        box->clear();
        for (const SensorOption& option : options)
            box->addItem(qText(option.text), qText(option.id));
    } else {
        for (std::size_t i = 0; i < options.size(); ++i)
            if (shown[i].text != options[i].text)
                box->setItemText(static_cast<int>(i), qText(options[i].text));
    }
    // `shown` is the caller's member, and the picker's handler uses the chosen row as an index
    // into it. It must therefore be updated together with the items.
    shown = options;
    box->setCurrentIndex(index);
}

constexpr int responseSteps = 20; // 0…1 in 0.05
constexpr int floorSteps = 20;    // 0…100 in 5

} // namespace

// Both panels are built before the single render() at the end, because render() writes to widgets
// of both.
ProfileEditor::ProfileEditor(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("profileEditor");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* curves = new InsetSurface(12, 10, this);
    curves->setObjectName("curvesPanel");
    buildCurvesPanel(curves);
    stack->addWidget(curves);

    auto* tuning = new InsetSurface(12, 10, this);
    tuning->setObjectName("tuningPanel");
    buildTuningPanel(tuning);
    stack->addWidget(tuning);
    render();
}

// Stacks the header, the active curve's controls, the chart and the points toolbar. Whatever
// depends on the profile, such as which rows are visible, is left to render().
void ProfileEditor::buildCurvesPanel(QWidget* panel)
{
    // `panel` must be an InsetSurface, as the constructor passes; the cast does not check it.
    auto* layout = static_cast<InsetSurface*>(panel)->contentLayout();
    layout->setSpacing(10);

    // The header: tabs and Add Sensor scroll sideways; Template stays at the trailing edge.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName("curveTabsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // The strip is just one button high, so a scroll bar would take its room from the tabs.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Widens the row to the viewport when there is room, which lets the stretch at its end push
    // the tabs to the left.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_tabsRow = new QWidget(scroll);
    m_tabsRow->setObjectName("curveTabs");
    m_tabsRow->setAutoFillBackground(false);
    m_tabsLayout = new QHBoxLayout(m_tabsRow);
    m_tabsLayout->setContentsMargins(0, 0, 0, 0);
    m_tabsLayout->setSpacing(6);

    m_addSensor = new CapsuleMenuButton(m_tabsRow);
    m_addSensor->setObjectName("addSensorButton");
    m_addSensor->setText(profileEditorText::addSensor);
    m_addSensor->setToolTip(profileEditorText::addSensorHelp);
    m_addSensor->setAccessibleName(profileEditorText::addSensor);
    m_addSensor->setProperty("symbol", "plus");
    m_addSensorMenu = new QMenu(m_addSensor);
    m_addSensorMenu->setObjectName("addSensorMenu");
    m_addSensor->setMenu(m_addSensorMenu);
    // Filled when opened, so a reading never rebuilds a menu the user is looking at.
    connect(m_addSensorMenu, &QMenu::aboutToShow, this, &ProfileEditor::fillAddSensorMenu);
    // Add Sensor and the stretch stay last, because renderTabs() inserts the tabs by index,
    // starting at 0, in front of them.
    m_tabsLayout->addWidget(m_addSensor);
    m_tabsLayout->addStretch(1);
    scroll->setWidget(m_tabsRow);
    // setWidget() turns the fill on; the tabs sit on the panel's own surface.
    m_tabsRow->setAutoFillBackground(false);
    // The tabs use the same caption font and the same 7 px of extra height as this button, so its
    // height suits the whole strip.
    scroll->setFixedHeight(m_addSensor->sizeHint().height());
    header->addWidget(scroll, 1);

    m_template = new QPushButton(profileEditorText::templateTitle, panel);
    m_template->setObjectName("templateButton");
    m_template->setToolTip(profileEditorText::templateHelp);
    m_template->setFont(theme::font(theme::TextStyle::caption));
    m_templateMenu = new QMenu(m_template);
    m_templateMenu->setObjectName("templateMenu");
    m_template->setMenu(m_templateMenu);
    connect(m_templateMenu, &QMenu::aboutToShow, this, &ProfileEditor::fillTemplateMenu);
    header->addWidget(m_template);
    layout->addLayout(header);

    // The active curve's controls.
    m_activeControls = new QWidget(panel);
    m_activeControls->setObjectName("activeCurveControls");
    auto* controls = new QVBoxLayout(m_activeControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(5);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_curveEnabled = new CheckBox(profileEditorText::enabled, m_activeControls);
    m_curveEnabled->setObjectName("curveEnabledToggle");
    // The active index is read inside the edit, so the change goes to the curve that is active
    // when the box is clicked, not to one remembered from when it was built.
    connect(m_curveEnabled, &QCheckBox::toggled, this, [this](bool on) {
        edit([&](ProfileEditorModel& editor) { editor.setCurveEnabled(editor.activeCurveIndex(), on); });
    });
    row->addWidget(m_curveEnabled);
    m_sensor = new QComboBox(m_activeControls);
    m_sensor->setObjectName("curveSensorPicker");
    m_sensor->setAccessibleName("Sensor");
    m_sensor->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated is sent for a choice by the user, even of the current row, and not by
    // setCurrentIndex(). Rendering therefore never gets here, but choosing the same sensor again
    // does.
    connect(m_sensor, &QComboBox::activated, this, [this](int index) {
        // The row is an index into m_sensorOptions, the list the picker was last filled from, so
        // row and id belong together.
        if (index < 0 || static_cast<std::size_t>(index) >= m_sensorOptions.size())
            return;
        const std::string id = m_sensorOptions[static_cast<std::size_t>(index)].id;
        // Choosing the sensor already chosen is no change (it would undo a curve's own name).
        if (const SensorCurve* curve = m_editor.activeCurve(); curve == nullptr || curve->sensorID == id)
            return;
        edit([&](ProfileEditorModel& editor) { editor.changeSensor(editor.activeCurveIndex(), id, m_sensors); });
    });
    row->addWidget(m_sensor);
    m_source = new QComboBox(m_activeControls);
    m_source->setObjectName("chipSourcePicker");
    m_source->setAccessibleName("Source");
    // The items follow the order of allChipSensorFilters and are never refilled, so the handler
    // below can use the row as an index into it.
    for (ChipSensorFilter filter : allChipSensorFilters)
        m_source->addItem(qText(rawValue(filter)));
    connect(m_source, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= allChipSensorFilters.size())
            return;
        edit([&](ProfileEditorModel& editor) {
            editor.setChipFilter(editor.activeCurveIndex(), allChipSensorFilters[static_cast<std::size_t>(index)]);
        });
    });
    row->addWidget(m_source);
    m_removeCurve =
        makeSymbolButton("removeCurveButton", "trash", profileEditorText::removeCurveHelp, m_activeControls);
    connect(m_removeCurve, &QToolButton::clicked, this,
            [this] { edit([](ProfileEditorModel& editor) { editor.removeCurve(editor.activeCurveIndex()); }); });
    row->addWidget(m_removeCurve);
    row->addStretch(1);
    controls->addLayout(row);
    m_chassisNote = makeStyledLabel("chassisNote", profileEditorText::chassisNote, theme::TextStyle::caption2,
                                    Tint::secondary, m_activeControls);
    m_chassisNote->setWordWrap(true);
    controls->addWidget(m_chassisNote);
    layout->addWidget(m_activeControls);

    m_chart = new PercentCurveChart(panel);
    // The mapping is read anew at each step of a drag. Every edit() renders and hands the chart a
    // new model, so a mapping kept from the start of the drag could be out of date.
    connect(m_chart, &PercentCurveChart::gestureChanged, this, [this](QPointF start, QPointF location) {
        const ChartMapping mapping = m_chart->mapping();
        edit([&](ProfileEditorModel& editor) {
            PercentChartGesture::changed(editor, {start.x(), start.y()}, {location.x(), location.y()}, mapping, m_unit);
        });
    });
    connect(m_chart, &PercentCurveChart::gestureEnded, this, [this](QPointF start, QPointF end) {
        const ChartMapping mapping = m_chart->mapping();
        edit([&](ProfileEditorModel& editor) {
            PercentChartGesture::ended(editor, {start.x(), start.y()}, {end.x(), end.y()}, mapping, m_unit);
        });
    });
    layout->addWidget(m_chart);

    m_toolbarRow = new QWidget(panel);
    m_toolbarRow->setObjectName("pointsToolbar");
    auto* toolbar = new QHBoxLayout(m_toolbarRow);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(8);
    buildToolbar(m_toolbarRow, toolbar);
    layout->addWidget(m_toolbarRow);
}

// Two groups share the left side, one for no selection and one for a selected point, and
// renderToolbar() shows one or the other. Add and remove lie outside both, behind the stretch, so
// they keep their place when the groups swap.
void ProfileEditor::buildToolbar(QWidget* parent, QHBoxLayout* row)
{
    m_noSelection = new QWidget(parent);
    auto* none = new QHBoxLayout(m_noSelection);
    none->setContentsMargins(0, 0, 0, 0);
    none->setSpacing(8);
    m_selectFirst = new QPushButton("Select Point 1", m_noSelection);
    m_selectFirst->setObjectName("selectFirstPointButton");
    m_selectFirst->setFont(theme::font(theme::TextStyle::caption));
    connect(m_selectFirst, &QPushButton::clicked, this, [this] {
        // The ids come from m_toolbar, the model of the last render. Selecting a point leaves the
        // profile as it is, so edit() redraws without emitting profileChanged().
        const std::optional<Uuid> first = m_toolbar.firstPointID;
        edit([&](ProfileEditorModel& editor) { editor.selectedPointID = first; });
    });
    none->addWidget(m_selectFirst);
    m_addHint = makeStyledLabel("addPointHint", "", theme::TextStyle::caption2, Tint::secondary, m_noSelection);
    none->addWidget(m_addHint);
    row->addWidget(m_noSelection);

    m_selection = new QWidget(parent);
    auto* selected = new QHBoxLayout(m_selection);
    selected->setContentsMargins(0, 0, 0, 0);
    selected->setSpacing(8);
    auto* navigator = new QHBoxLayout;
    navigator->setSpacing(3);
    m_previousPoint = makeSymbolButton("previousPointButton", "chevron.left", "Previous curve point", m_selection);
    connect(m_previousPoint, &QToolButton::clicked, this, [this] {
        // Without a previous point the id is empty and would clear the selection; renderToolbar()
        // disables the button in that case. The next button works the same way.
        const std::optional<Uuid> previous = m_toolbar.previousPointID;
        edit([&](ProfileEditorModel& editor) { editor.selectedPointID = previous; });
    });
    navigator->addWidget(m_previousPoint);
    m_pointPosition = makeStyledLabel("pointPosition", "", theme::TextStyle::caption, Tint::secondary, m_selection);
    QFont digits = m_pointPosition->font();
    digits.setStyleHint(QFont::Monospace);
    m_pointPosition->setFont(digits);
    // The minimum width keeps the two arrows from moving as the position text changes between
    // short values.
    m_pointPosition->setMinimumWidth(44);
    m_pointPosition->setAlignment(Qt::AlignCenter);
    navigator->addWidget(m_pointPosition);
    m_nextPoint = makeSymbolButton("nextPointButton", "chevron.right", "Next curve point", m_selection);
    connect(m_nextPoint, &QToolButton::clicked, this, [this] {
        const std::optional<Uuid> next = m_toolbar.nextPointID;
        edit([&](ProfileEditorModel& editor) { editor.selectedPointID = next; });
    });
    navigator->addWidget(m_nextPoint);
    selected->addLayout(navigator);

    m_pointTemp = new TitledStepper("pointTempStepper", 1, m_selection);
    m_pointTemp->setTextStyle(theme::TextStyle::caption);
    // The signal carries the new temperature, not a difference. Its limits are not set here but
    // passed in by renderToolbar() at every render, as they are for the percent stepper.
    connect(m_pointTemp, &TitledStepper::stepped, this,
            [this](double temp) { edit([&](ProfileEditorModel& editor) { editor.setSelectedPointTemp(temp); }); });
    selected->addWidget(m_pointTemp);
    m_pointPercent = new TitledStepper("pointPercentStepper", 5, m_selection);
    m_pointPercent->setTextStyle(theme::TextStyle::caption);
    connect(m_pointPercent, &TitledStepper::stepped, this, [this](double percent) {
        edit([&](ProfileEditorModel& editor) { editor.setSelectedPointPercent(percent); });
    });
    selected->addWidget(m_pointPercent);
    row->addWidget(m_selection);
    row->addStretch(1);

    m_addPoint = makeSymbolButton("addPointButton", "plus", "Add a curve point", parent);
    connect(m_addPoint, &QToolButton::clicked, this,
            [this] { edit([](ProfileEditorModel& editor) { editor.addPointInLargestGap(); }); });
    row->addWidget(m_addPoint);
    m_removePoint = makeSymbolButton("removePointButton", "minus", "Remove selected point", parent);
    connect(m_removePoint, &QToolButton::clicked, this,
            [this] { edit([](ProfileEditorModel& editor) { editor.removeSelectedPoint(); }); });
    row->addWidget(m_removePoint);
}

// Response, floor and the idle option sit above the divider, the optional target below it. The
// sliders and checkboxes use valueChanged and toggled, which code can trigger as well as the user,
// so renderTuning() must block them while it writes.
void ProfileEditor::buildTuningPanel(QWidget* panel)
{
    auto* layout = static_cast<InsetSurface*>(panel)->contentLayout();
    layout->setSpacing(12);
    auto* tuning = new QVBoxLayout;
    tuning->setSpacing(10);

    auto* response = new QVBoxLayout;
    response->setSpacing(4);
    auto* responseTitle = new QHBoxLayout;
    responseTitle->addWidget(makeStyledLabel("responseTitle", profileTuningText::fanResponse, theme::TextStyle::callout,
                                             Tint::primary, panel, QFont::Medium));
    responseTitle->addStretch(1);
    m_responseText = makeStyledLabel("responseDescription", "", theme::TextStyle::caption, Tint::secondary, panel);
    responseTitle->addWidget(m_responseText);
    response->addLayout(responseTitle);
    auto* responseRow = new QHBoxLayout;
    responseRow->setSpacing(8);
    responseRow->addWidget(makeStyledLabel("gradualLabel", profileTuningText::gradual, theme::TextStyle::caption2,
                                           Tint::secondary, panel));
    m_response = makeSlider("responseSlider", responseSteps, panel);
    // Position 7 stores 7 * 0.05 = 0.35, and position 20 stores 1.
    connect(m_response, &QSlider::valueChanged, this, [this](int position) {
        edit([&](ProfileEditorModel& editor) { editor.profile.response = position * 0.05; });
    });
    responseRow->addWidget(m_response, 1);
    responseRow->addWidget(makeStyledLabel("instantLabel", profileTuningText::instant, theme::TextStyle::caption2,
                                           Tint::secondary, panel));
    response->addLayout(responseRow);
    tuning->addLayout(response);

    auto* floor = new QVBoxLayout;
    floor->setSpacing(4);
    auto* floorTitle = new QHBoxLayout;
    floorTitle->addWidget(makeStyledLabel("floorTitle", profileTuningText::minimumFloor, theme::TextStyle::callout,
                                          Tint::primary, panel, QFont::Medium));
    floorTitle->addStretch(1);
    m_floorText = makeStyledLabel("floorReadout", "", theme::TextStyle::caption, Tint::secondary, panel);
    floorTitle->addWidget(m_floorText);
    floor->addLayout(floorTitle);
    m_floor = makeSlider("floorSlider", floorSteps, panel);
    // Each position is worth 5, so position 7 stores a floor of 35 and position 20 stores 100.
    connect(m_floor, &QSlider::valueChanged, this, [this](int position) {
        edit([&](ProfileEditorModel& editor) { editor.profile.floorPercent = position * 5.0; });
    });
    floor->addWidget(m_floor);
    tuning->addLayout(floor);

    m_autoAtIdle = new CheckBox(profileTuningText::autoAtIdle, panel);
    m_autoAtIdle->setObjectName("autoAtIdleToggle");
    m_autoAtIdle->setFont(theme::font(theme::TextStyle::callout));
    connect(m_autoAtIdle, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](ProfileEditorModel& editor) { editor.profile.autoAtIdle = on; }); });
    tuning->addWidget(m_autoAtIdle);
    m_cappedWarning = new CappedWarning(panel);
    tuning->addWidget(m_cappedWarning);
    layout->addLayout(tuning);

    layout->addWidget(makeDivider(panel));

    auto* target = new QVBoxLayout;
    target->setSpacing(8);
    m_targetToggle = new CheckBox(profileTuningText::targetToggle, panel);
    m_targetToggle->setObjectName("targetToggle");
    m_targetToggle->setFont(theme::font(theme::TextStyle::callout));
    // withTargetEnabled() and the other target helpers return a changed profile, which replaces
    // the whole one; edit() then compares it with the copy it took before.
    connect(m_targetToggle, &QCheckBox::toggled, this, [this](bool on) {
        edit([&](ProfileEditorModel& editor) { editor.profile = withTargetEnabled(editor.profile, on); });
    });
    target->addWidget(m_targetToggle);
    m_targetRow = new QWidget(panel);
    m_targetRow->setObjectName("targetRow");
    auto* targetRow = new QHBoxLayout(m_targetRow);
    targetRow->setContentsMargins(0, 0, 0, 0);
    targetRow->setSpacing(10);
    m_targetSensor = new QComboBox(m_targetRow);
    m_targetSensor->setObjectName("targetSensorPicker");
    m_targetSensor->setAccessibleName("Target sensor");
    m_targetSensor->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // As with the curve's sensor, the row indexes the list from the last render, here
    // m_targetSensorOptions.
    connect(m_targetSensor, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_targetSensorOptions.size())
            return;
        const std::string id = m_targetSensorOptions[static_cast<std::size_t>(index)].id;
        // Choosing the sensor already chosen is no change (it would reset an adjusted target).
        if (m_editor.profile.targetTemp && m_editor.profile.targetTemp->sensorID == id)
            return;
        edit([&](ProfileEditorModel& editor) { editor.profile = withTargetSensor(editor.profile, id); });
    });
    targetRow->addWidget(m_targetSensor);
    m_targetTemp = new TitledStepper("targetTempStepper", 1, m_targetRow);
    m_targetTemp->setTextStyle(theme::TextStyle::caption);
    connect(m_targetTemp, &TitledStepper::stepped, this, [this](double temp) {
        edit([&](ProfileEditorModel& editor) { editor.profile = withTargetTemp(editor.profile, temp); });
    });
    targetRow->addWidget(m_targetTemp);
    m_band = makeStyledLabel("bandReadout", "", theme::TextStyle::caption, Tint::secondary, m_targetRow);
    targetRow->addWidget(m_band);
    targetRow->addStretch(1);
    target->addWidget(m_targetRow);
    layout->addLayout(target);
}

// An equal profile returns early, so an owner that hands back what it has just read after
// profileChanged() causes no second render. Only the profile is replaced; the rest of m_editor
// stays as it was. Nothing is emitted, so owner and editor cannot keep triggering each other.
void ProfileEditor::setProfile(const CoolingProfile& profile)
{
    if (profile == m_editor.profile)
        return;
    m_editor.profile = profile;
    render();
}

void ProfileEditor::setFan(const Fan& fan)
{
    if (fan == m_fan)
        return;
    m_fan = fan;
    render();
}

void ProfileEditor::setUnit(TemperatureUnit unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    render();
}

void ProfileEditor::setLiveSensors(const std::vector<Sensor>& sensors)
{
    if (sensors == m_sensors)
        return;
    m_sensors = sensors;
    render();
}

// Only stores the flag: the curves panel uses it at the next render() and the Template menu when
// it next opens.
void ProfileEditor::setHasChassisSensors(bool hasChassisSensors)
{
    m_hasChassisSensors = hasChassisSensors;
}

// appear() goes through edit(), so if it alters the profile the owner is told, just as for a
// change by the user.
void ProfileEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the dock is not the editor coming on screen.
    if (!event->spontaneous())
        edit([](ProfileEditorModel& editor) { editor.appear(); });
}

// The way for a control to change m_editor. The change comes first, then render(), so that the
// models match the new state, and the signal last, so that an owner answering with a setter finds
// the editor already settled. Comparing with the old profile keeps changes that only move the
// selection silent, such as clicking another tab.
void ProfileEditor::edit(const std::function<void(ProfileEditorModel&)>& change)
{
    // A full copy, because `change` modifies the profile in place and nothing else would be left
    // to compare with.
    const CoolingProfile before = m_editor.profile;
    change(m_editor);
    render();
    if (m_editor.profile != before)
        emit profileChanged();
}

// Redraws everything from the current state, whatever has changed; the helpers skip work where
// their input is the same. Without an active curve the chart and the toolbar are hidden and not
// updated, so their old content is never seen.
void ProfileEditor::render()
{
    const CurvesPanelModel curves = curvesPanelModel(m_editor, m_sensors, m_unit, m_hasChassisSensors);
    renderTabs(curves);
    renderActiveCurve(curves);
    // Kept for fillAddSensorMenu(), which lists the sensors found by the last render.
    m_curves = curves;
    m_chart->setVisible(curves.hasActiveCurve);
    m_toolbarRow->setVisible(curves.hasActiveCurve);
    if (curves.hasActiveCurve) {
        m_chart->setModel(percentChartModel(m_editor, m_fan, m_unit, m_sensors));
        renderToolbar();
    }
    renderTuning();
}

// The tab widgets are rebuilt only when their number changes; otherwise they are reused and given
// new models. Each tab selects by its position, so a reused tab is still right when another curve
// takes that place.
void ProfileEditor::renderTabs(const CurvesPanelModel& model)
{
    m_addSensor->setVisible(model.showAddSensor);
    m_addSensor->setEnabled(model.addSensorEnabled);
    if (model.tabs == m_tabModels)
        return;
    // A tab may be the sender of the click that got here: the old ones go after this turn.
    if (model.tabs.size() != m_tabs.size()) {
        // Removing one of three curves retires all three tabs and makes two new ones.
        // deleteLater() waits for the event loop, so each old tab is first taken out of the
        // layout, where it would shift the new indexes, and hidden.
        for (QAbstractButton* tab : m_tabs) {
            m_tabsLayout->removeWidget(tab);
            tab->hide();
            tab->deleteLater();
        }
        m_tabs.clear();
        for (std::size_t i = 0; i < model.tabs.size(); ++i) {
            auto* tab = new CurveTab(m_tabsRow);
            tab->setObjectName(QString("curveTab%1").arg(i));
            connect(tab, &QAbstractButton::clicked, this,
                    [this, i] { edit([i](ProfileEditorModel& editor) { editor.selectCurve(i); }); });
            m_tabsLayout->insertWidget(static_cast<int>(i), tab);
            m_tabs.push_back(tab);
        }
    }
    // By now there is one tab for each model, either from before or just made. m_tabs stores the
    // base class, but only CurveTab objects are ever added to it.
    for (std::size_t i = 0; i < model.tabs.size(); ++i)
        static_cast<CurveTab*>(m_tabs[i])->setModel(model.tabs[i]);
    m_tabModels = model.tabs;
}

// Without an active curve there is nothing valid to show, so the controls are hidden and keep
// their last values until a curve is active again.
void ProfileEditor::renderActiveCurve(const CurvesPanelModel& model)
{
    m_activeControls->setVisible(model.hasActiveCurve);
    if (!model.hasActiveCurve)
        return;
    {
        // setChecked() emits toggled on a change, for example when another tab is selected.
        // Unblocked, that would call edit() from inside render().
        const QSignalBlocker blocker(m_curveEnabled);
        m_curveEnabled->setChecked(model.curveEnabled);
    }
    renderSensorPicker(m_sensor, m_sensorOptions, model.sensorOptions, model.sensorIndex);
    m_source->setVisible(model.showSource);
    {
        const QSignalBlocker blocker(m_source);
        m_source->setCurrentIndex(model.sourceIndex);
    }
    m_removeCurve->setVisible(model.showRemove);
    m_chassisNote->setVisible(model.showChassisNote);
}

// m_toolbar is kept as a member because the select, previous and next buttons take their point ids
// from it when clicked.
void ProfileEditor::renderToolbar()
{
    const SensorCurve* curve = m_editor.activeCurve();
    if (curve == nullptr)
        return;
    m_toolbar = pointsToolbarModel(*curve, m_editor.selectedPointID, m_unit);
    m_noSelection->setVisible(!m_toolbar.hasSelection);
    m_selection->setVisible(m_toolbar.hasSelection);
    m_selectFirst->setEnabled(m_toolbar.selectFirstEnabled);
    setTextIfChanged(m_addHint, qText(m_toolbar.addHint));
    if (m_toolbar.hasSelection) {
        m_previousPoint->setEnabled(m_toolbar.previousPointID.has_value());
        m_nextPoint->setEnabled(m_toolbar.nextPointID.has_value());
        setTextIfChanged(m_pointPosition, qText(m_toolbar.positionText));
        // The bounds travel with the value at each render, so the limits always belong to the
        // point now selected.
        m_pointTemp->render(m_toolbar.temp, m_unit, m_toolbar.bounds.minT, m_toolbar.bounds.maxT);
        m_pointPercent->render(m_toolbar.percent, qText(wholeNumberText(m_toolbar.percent) + "%"),
                               m_toolbar.bounds.minP, m_toolbar.bounds.maxP);
    }
    m_addPoint->setEnabled(m_toolbar.addEnabled);
    m_removePoint->setEnabled(m_toolbar.removeEnabled);
}

// m_response and m_floor can show only whole steps, while the profile may hold a value between two
// of them. The slider then stands at the nearest step and the profile keeps its exact value until
// the slider is moved.
void ProfileEditor::renderTuning()
{
    m_tuning = tuningModel(m_editor.profile, m_fan, m_unit, m_sensors);
    setTextIfChanged(m_responseText, qText(m_tuning.responseText));
    setTextIfChanged(m_floorText, qText(m_tuning.floorText));
    {
        // Without the block, showing a response of 0.37 could move the slider to position 7, whose
        // signal would write 0.35 back into the profile. The block ends with these braces, once
        // all four controls are set.
        const QSignalBlocker responseBlocker(m_response);
        const QSignalBlocker floorBlocker(m_floor);
        const QSignalBlocker idleBlocker(m_autoAtIdle);
        const QSignalBlocker targetBlocker(m_targetToggle);
        m_response->setValue(sliderPosition(m_tuning.response, 0.05, responseSteps));
        m_floor->setValue(sliderPosition(m_tuning.floorPercent, 5, floorSteps));
        m_autoAtIdle->setChecked(m_tuning.autoAtIdle);
        m_targetToggle->setChecked(m_tuning.targetOn);
    }
    m_cappedWarning->setVisible(m_tuning.showCappedWarning);
    m_targetRow->setVisible(m_tuning.targetOn);
    // The target controls are not filled while their row is hidden. Switching the target on goes
    // through edit(), so the same render that shows the row also fills it.
    if (!m_tuning.targetOn)
        return;
    renderSensorPicker(m_targetSensor, m_targetSensorOptions, m_tuning.targetSensors, m_tuning.targetSensorIndex);
    // The limits are the same two constants for every sensor, unlike the point steppers, whose
    // bounds come from the toolbar model.
    m_targetTemp->render(m_tuning.targetTemp, qText(aimsForLabel(m_tuning.targetTemp, m_unit)), targetTempLow,
                         targetTempHigh);
    setTextIfChanged(m_band, qText(m_tuning.band));
}

// Builds the list afresh as the menu opens. clear() deletes the actions the menu owns, and their
// connections go with them.
void ProfileEditor::fillAddSensorMenu()
{
    m_addSensorMenu->clear();
    for (const SensorOption& item : m_curves.addSensorItems) {
        QAction* action = m_addSensorMenu->addAction(menuText(item.text));
        // Copied because `item` refers into m_curves, which a reading can replace while the menu
        // is still open.
        const std::string id = item.id;
        connect(action, &QAction::triggered, this, [this, id] {
            // The sensor is looked up again at the moment of the click: it may have gone since the
            // menu was filled, or the profile may already have its full number of curves. In both
            // cases the click does nothing.
            const Sensor* sensor = findSensor(m_sensors, id);
            if (sensor == nullptr || m_editor.profile.curves.size() >= ProfileEditorModel::maxCurves)
                return;
            const Sensor chosen = *sensor;
            edit([&](ProfileEditorModel& editor) { editor.addCurve(chosen); });
        });
    }
}

// The templates depend on m_hasChassisSensors, so asking for them on opening gives the list that
// fits the current flag.
void ProfileEditor::fillTemplateMenu()
{
    m_templateMenu->clear();
    for (const ProfileTemplate& item : profileTemplates(m_hasChassisSensors)) {
        QAction* action = m_templateMenu->addAction(menuText(item.title));
        // The action fires after this loop has ended, so it needs its own copy of the template.
        const ProfileTemplate chosen = item;
        connect(action, &QAction::triggered, this, [this, chosen] {
            edit([&](ProfileEditorModel& editor) { editor.applyTemplate(chosen.title, *chosen.profile); });
        });
    }
}

} // namespace tavelin
