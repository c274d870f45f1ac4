/*
 * Draws the popover's sections from their models and turns what the user does into signals,
 * leaving the change itself to whoever listens. Fans, processes and temperatures pass their lists
 * to a keyed sync with a key function and a render function, so a row belongs to an id and not to
 * a position. The metrics section keeps a growing pool of pills instead and hides the surplus. The
 * presets section stores the last model: render compares against it to skip needless work, and the
 * picker's handler looks up the chosen entry there.
 */
#include "ui/popover/PopoverSections.h"

#include "ui/common/ElidedLabel.h"
#include "ui/common/ProcessRow.h"
#include "ui/common/ProcessRowModel.h"
#include "ui/dashboard/FanSpeedControls.h"
#include "ui/dashboard/QuickModePicker.h"
#include "ui/sensors/TemperatureBar.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace tavelin {

namespace {

QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Unlike column, this gives a layout with no owner: the caller has to add it to another layout,
// which takes it over.
QHBoxLayout* row(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The label's "tint" property remembers the last tint set here, and an equal one returns early. On
// the first call a missing property differs from any number, so the label gets styled. Only the
// tint is compared: a new style or weight with the same tint has no effect.
void setTint(QLabel* label, theme::TextStyle style, Tint tint, QFont::Weight weight)
{
    const QVariant wanted = static_cast<int>(tint);
    if (label->property("tint") == wanted)
        return;
    label->setProperty("tint", wanted);
    styleText(label, style, tint, weight);
}

} // namespace

// ---- Fans -----------------------------------------------------------------------------------

class PopoverFanRow final : public QWidget
{
public:
    explicit PopoverFanRow(QWidget* parent)
        : QWidget(parent)
        , m_name(makeStyledLabel("fanName", {}, theme::TextStyle::body, Tint::primary, this, QFont::Medium))
        , m_speed(makeStyledLabel("fanSpeed", {}, theme::TextStyle::body, Tint::primary, this, QFont::DemiBold))
        , m_subtitle(new ElidedLabel(this))
        , m_slider(new ManualSpeedSlider(this))
        , m_bar(new RPMRangeBar(this))
    {
        auto* layout = column(this, 4);
        auto* top = row(8);
        top->addWidget(m_name, 1);
        top->addWidget(m_speed);
        layout->addLayout(top);
        m_subtitle->setObjectName("fanSubtitle");
        styleText(m_subtitle, theme::TextStyle::caption, Tint::secondary);
        layout->addWidget(m_subtitle);
        layout->addWidget(m_slider);
        layout->addWidget(m_bar);
        // The popover's bar shows no limits row: the limits stay hidden, and with no peak marked
        // the bar never shows its peak label.
        for (const char* limit : {"rangeMin", "rangeMax"})
            if (auto* label = m_bar->findChild<QLabel*>(limit))
                label->hide();
        // A hidden widget takes no room in the layout, so a fan without a constant speed shows no
        // gap where the slider would be.
        m_slider->hide();
    }

    ManualSpeedSlider* slider() const { return m_slider; }

    void render(const PopoverFanModel& model)
    {
        setTextIfChanged(m_name, qText(model.name));
        setTextIfChanged(m_speed, qText(model.speed));
        m_subtitle->setText(qText(model.subtitle));
        m_slider->setVisible(model.constantRPM.has_value());
        if (model.constantRPM)
            m_slider->render(model.name, model.minRPM, model.maxRPM, *model.constantRPM);
        m_bar->render(model.rangeBar);
    }

private:
    QLabel* m_name;
    QLabel* m_speed;
    ElidedLabel* m_subtitle;
    ManualSpeedSlider* m_slider;
    RPMRangeBar* m_bar;
};

PopoverFansSection::PopoverFansSection(QWidget* parent)
    : QWidget(parent)
    , m_picker(new QuickModePicker(this))
    , m_noFans(makeStyledLabel("noFansLabel", menuBarText::noFans, theme::TextStyle::caption, Tint::secondary, this))
    , m_fans(new QVBoxLayout, [this](const FanId& id) {
        // Runs for a fan id that has no row yet. The id is copied into the handler, so a committed
        // speed names its own fan even after the rows have moved or the list has changed.
        auto* fanRow = new PopoverFanRow(this);
        fanRow->setObjectName(QStringLiteral("popoverFan-%1").arg(id));
        connect(fanRow->slider(), &ManualSpeedSlider::committed, this,
                [this, id](double rpm) { emit speedCommitted(id, rpm); });
        return fanRow;
    })
{
    auto* layout = column(this, 8);
    auto* header = row(6);
    header->addWidget(makeSymbolLabel("fan", Tint::primary, 15, this));
    header->addWidget(
        makeStyledLabel("fansTitle", menuBarText::fans, theme::TextStyle::headline, Tint::primary, this, QFont::DemiBold));
    header->addStretch(1);
    header->addWidget(m_picker);
    layout->addLayout(header);
    layout->addWidget(m_noFans);
    m_fans.layout()->setSpacing(8);
    layout->addLayout(m_fans.layout());
    m_noFans->hide();
    connect(m_picker, &QuickModePicker::chosen, this, &PopoverFansSection::quickModeChosen);
}

void PopoverFansSection::render(const PopoverFansModel& model)
{
    m_picker->render(model.picker);
    m_noFans->setVisible(model.fans.empty());
    m_fans.sync(model.fans, [](const PopoverFanModel& fan) { return fan.id; },
                [](PopoverFanRow& widget, const PopoverFanModel& fan) { widget.render(fan); });
}

// ---- System metrics -------------------------------------------------------------------------

// One pill: the symbol in its tint, the label, and the value at the trailing edge.
class PopoverMetricsSection::Pill final : public QWidget
{
public:
    explicit Pill(QWidget* parent)
        : QWidget(parent)
        , m_symbol(new QLabel(this))
        , m_label(makeStyledLabel("metricLabel", {}, theme::TextStyle::caption, Tint::secondary, this))
        , m_value(makeStyledLabel("metricValue", {}, theme::TextStyle::caption, Tint::primary, this, QFont::Medium))
    {
        setObjectName("metricPill");
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 5, 8, 5);
        layout->setSpacing(6);
        m_symbol->setFixedSize(14, 14);
        m_symbol->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_symbol);
        layout->addWidget(m_label);
        layout->addStretch(1);
        // The stretch can shrink to nothing; this fixed 4 stays and keeps label and value apart in
        // a narrow pill.
        layout->addSpacing(4);
        layout->addWidget(m_value);
        // Both pills of a row share its width, whatever their texts.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        followPalette(m_symbol, [this](QWidget&, const QPalette& inherited) { drawSymbol(inherited); });
    }

    void render(const MetricItem& item)
    {
        setTextIfChanged(m_label, qText(item.label));
        setTextIfChanged(m_value, qText(item.value));
        // Stored before drawing, as drawSymbol reads m_item and takes no item of its own. The
        // palette callback draws from the same copy when colours change between renders.
        m_item = item;
        drawSymbol(palette());
    }

protected:
    // Qt paints a parent before its children, so this background lies below the labels. The tint
    // is worked out at each paint, so unlike the symbol it needs no palette callback.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, theme::tintColor(Tint::secondary, palette(), 0.35 * 0.3));
    }

private:
    void drawSymbol(const QPalette& colours)
    {
        if (m_item.symbol.empty())
            return;
        const QString name = qText(m_item.symbol);
        m_symbol->setPixmap(symbolPixmap(name, theme::tintColor(m_item.tint, colours), 12, m_symbol->devicePixelRatioF()));
        m_symbol->setProperty("symbol", name);
    }

    QLabel* m_symbol;
    QLabel* m_label;
    QLabel* m_value;
    MetricItem m_item;
};

PopoverMetricsSection::PopoverMetricsSection(QWidget* parent)
    : QWidget(parent)
    , m_rows(column(this, 6))
{
}

void PopoverMetricsSection::render(const std::vector<MetricItem>& items)
{
    if (items == m_items && !m_pills.empty())
        return;
    m_items = items;
    // At most six items: the pills are kept and shown or hidden, two to a row.
    while (m_pills.size() < items.size() + items.size() % 2) {
        // Pills are made in pairs, so the pool's size ends up even. Three items give a bound of 3
        // + 3 % 2 = 4: pills 0 and 1 make the first row, 2 and 3 the second. An even count so far
        // means that the last row is full and a new one has to be started.
        if (m_pills.size() % 2 == 0) {
            auto* pair = row(8);
            m_rows->addLayout(pair);
        }
        auto* pair = static_cast<QHBoxLayout*>(m_rows->itemAt(m_rows->count() - 1)->layout());
        auto* pill = new Pill(this);
        pair->addWidget(pill, 1);
        QWidget* filler = nullptr;
        // Stands in for the second pill of a row, so that a lone pill keeps half the width.
        if (m_pills.size() % 2 == 1) {
            filler = new QWidget(this);
            filler->setObjectName("metricFiller");
            filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            filler->setMaximumHeight(1);
            pair->addWidget(filler, 1);
        }
        m_pills.push_back(pill);
        // Kept in step with m_pills, with null at even indices, so that one index serves both
        // vectors.
        m_fillers.push_back(filler);
    }
    for (std::size_t i = 0; i < m_pills.size(); ++i) {
        const bool shown = i < items.size();
        m_pills[i]->setVisible(shown);
        // A filler shows when its own pill is hidden but the one before it is shown. With three
        // items, index 3 is not shown and 3 - 1 = 2 is below 3, so filler 3 appears; with one
        // item, 2 is not below 1 and that row stays empty. Fillers exist at odd indices only, so i
        // - 1 can't wrap below zero.
        if (m_fillers[i])
            m_fillers[i]->setVisible(!shown && i - 1 < items.size());
        if (shown)
            m_pills[i]->render(items[i]);
    }
}

// ---- Top processes --------------------------------------------------------------------------

ProcessRowHooks compactProcessRows(ProcessIconCache* icons, MainQueue* queue)
{
    // The two hooks are a pair: render casts to the ProcessRow that make builds, so replacing one
    // means replacing the other. icons and queue are captured as bare pointers and, when given,
    // have to outlive the use of the hooks.
    ProcessRowHooks hooks;
    hooks.make = [icons, queue](QWidget* parent) -> QWidget* { return new ProcessRow(true, icons, queue, parent); };
    hooks.render = [](QWidget& processRow, const ProcessSample& process) {
        static_cast<ProcessRow&>(processRow).render(processRowModel(process, true));
    };
    return hooks;
}

// The hooks are moved in and both are called without a check, so both have to be set. The row
// maker goes through m_hooks because the parameter has already been moved from.
PopoverProcessesSection::PopoverProcessesSection(ProcessRowHooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
    , m_measuring(
          makeStyledLabel("measuringLabel", menuBarText::measuring, theme::TextStyle::caption, Tint::secondary, this))
    , m_rows(new QVBoxLayout, [this](const std::int32_t& pid) {
        QWidget* processRow = m_hooks.make(this);
        processRow->setProperty("pid", pid);
        return processRow;
    })
{
    auto* layout = column(this, 5);
    layout->addWidget(makeStyledLabel("processesTitle", menuBarText::topProcesses, theme::TextStyle::caption,
                                      Tint::secondary, this, QFont::DemiBold));
    m_rows.layout()->setSpacing(5);
    layout->addLayout(m_rows.layout());
    // Not hidden here, unlike the noFans label of the fans section, so the section already says
    // that it is measuring before the first render.
    layout->addWidget(m_measuring);
}

void PopoverProcessesSection::render(const PopoverProcessesInput& input)
{
    m_measuring->setVisible(input.processes.empty());
    m_rows.sync(input.processes, [](const ProcessSample& process) { return process.id; },
                [this](QWidget& widget, const ProcessSample& process) { m_hooks.render(widget, process); });
}

// ---- Temperatures ---------------------------------------------------------------------------

class PopoverTemperatureRow final : public QWidget
{
public:
    explicit PopoverTemperatureRow(QWidget* parent)
        : QWidget(parent)
        , m_name(new ElidedLabel(this))
        , m_value(makeStyledLabel("sensorValue", {}, theme::TextStyle::callout, Tint::primary, this, QFont::DemiBold))
        , m_bar(new TemperatureBar(this))
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        m_name->setObjectName("sensorName");
        m_name->setFont(theme::font(theme::TextStyle::callout));
        layout->addWidget(m_name, 1);
        // The bar after it has a fixed width, so values of differing length end at the same
        // distance from the right edge; the name takes what is left.
        m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(m_value);
        m_bar->setFixedSize(52, 6);
        layout->addWidget(m_bar);
    }

    void render(const TemperatureRowModel& model)
    {
        m_name->setText(qText(model.name));
        setTextIfChanged(m_value, qText(model.value));
        setTint(m_value, theme::TextStyle::callout, model.valueTint, QFont::DemiBold);
        m_bar->setValues(model.celsius, model.peak);
    }

private:
    ElidedLabel* m_name;
    QLabel* m_value;
    TemperatureBar* m_bar;
};

PopoverTemperaturesSection::PopoverTemperaturesSection(QWidget* parent)
    : QWidget(parent)
    , m_toggle(new QPushButton(this))
    , m_rows(new QVBoxLayout, [this](const std::string&) { return new PopoverTemperatureRow(this); })
    , m_gpuIdle(new QWidget(this))
{
    auto* layout = column(this, 5);
    auto* header = row(8);
    header->addWidget(makeStyledLabel("temperaturesTitle", menuBarText::temperatures, theme::TextStyle::caption,
                                      Tint::secondary, this, QFont::DemiBold));
    header->addStretch(1);
    m_toggle->setObjectName("showAllTemperatures");
    m_toggle->setFlat(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setFont(theme::font(theme::TextStyle::caption2));
    // The tint is worked out from the inherited palette, while the copy that gets changed is the
    // button's own. Setting ButtonText alone leaves its other colours as they were.
    followPalette(m_toggle, [](QWidget& target, const QPalette& inherited) {
        QPalette colours = target.palette();
        colours.setColor(QPalette::ButtonText, theme::tintColor(Tint::accent, inherited));
        target.setPalette(colours);
    });
    m_toggle->setStyleSheet("QPushButton { border: none; padding: 0px; }");
    header->addWidget(m_toggle);
    layout->addLayout(header);
    m_rows.layout()->setSpacing(5);
    layout->addLayout(m_rows.layout());

    m_gpuIdle->setObjectName("gpuIdleRow");
    m_gpuIdle->setToolTip(menuBarText::gpuIdleHelp);
    auto* idle = new QHBoxLayout(m_gpuIdle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(8);
    idle->addWidget(makeStyledLabel("gpuIdleName", "GPU", theme::TextStyle::callout, Tint::primary, m_gpuIdle));
    idle->addStretch(1);
    idle->addWidget(
        makeStyledLabel("gpuIdleValue", "Idle", theme::TextStyle::callout, Tint::secondary, m_gpuIdle, QFont::Medium));
    layout->addWidget(m_gpuIdle);
    m_gpuIdle->hide();
    // A click asks for the change and does no more: the button's text and the rows stay as they
    // are until a new model is rendered.
    connect(m_toggle, &QPushButton::clicked, this, &PopoverTemperaturesSection::toggleRequested);
}

void PopoverTemperaturesSection::render(const TemperaturesSectionModel& model)
{
    m_toggle->setVisible(model.toggleText.has_value());
    if (model.toggleText)
        m_toggle->setText(qText(*model.toggleText));
    m_rows.sync(model.rows, [](const TemperatureRowModel& sensor) { return sensor.id; },
                [](PopoverTemperatureRow& widget, const TemperatureRowModel& sensor) { widget.render(sensor); });
    m_gpuIdle->setVisible(model.showsGPUIdle);
}

// ---- Presets --------------------------------------------------------------------------------

PopoverPresetsSection::PopoverPresetsSection(QWidget* parent)
    : QWidget(parent)
    , m_picker(new QComboBox(this))
    , m_timer(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = makeStyledLabel("presetPickerLabel", menuBarText::preset, theme::TextStyle::callout, Tint::primary, this);
    layout->addWidget(label);
    m_picker->setObjectName("presetPicker");
    m_picker->setAccessibleName(menuBarText::preset);
    m_picker->setFont(theme::font(theme::TextStyle::callout));
    label->setBuddy(m_picker);
    layout->addWidget(m_picker, 1);
    m_timer->setObjectName("timerMenu");
    m_timer->setToolTip(menuBarText::timerHelp);
    m_timer->setAccessibleName(menuBarText::timerHelp);
    m_timer->setPopupMode(QToolButton::InstantPopup);
    m_timer->setProperty("symbol", "timer");
    m_timer->setIconSize(QSize(14, 14));
    // QToolButton::setMenu doesn't take ownership, so the menu gets the button as its parent.
    m_timer->setMenu(new QMenu(m_timer));
    m_timer->menu()->setObjectName("timerPresetsMenu");
    followPalette(m_timer, [](QWidget& target, const QPalette& inherited) {
        static_cast<QToolButton&>(target).setIcon(
            QIcon(symbolPixmap("timer", theme::tintColor(Tint::primary, inherited), 14, target.devicePixelRatioF())));
    });
    layout->addWidget(m_timer);
    // QComboBox emits activated on a user's choice and not on setCurrentIndex, so putting the
    // index back at the end can't call this handler again. The index is looked up in m_model,
    // whose entries render added to the picker in the same order.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_model.entries.size())
            return;
        const auto& id = m_model.entries[static_cast<std::size_t>(index)].id;
        // "Custom" stands for no preset: choosing it changes nothing. The picker shows the
        // controller's choice again on the next render.
        if (id)
            emit presetChosen(*id);
        // Back to the last rendered selection. If a slot rendered a new model during the signal,
        // m_model already holds it and the picker keeps the choice. If the choice was turned down,
        // an equal model makes render return early, so nothing there would move the picker back.
        // With 0 selected and 2 picked, it shows 0 until a model with selected = 2 arrives.
        m_picker->setCurrentIndex(static_cast<int>(m_model.selected));
    });
}

void PopoverPresetsSection::render(const PresetsSectionModel& model)
{
    if (m_rendered && model == m_model)
        return;
    // Both comparisons need the old model, so they come before m_model is overwritten.
    // rebuildTimerMenu, in contrast, reads the new one and has to come after.
    const bool entriesChanged = !m_rendered || model.entries != m_model.entries;
    const bool timerChanged = !m_rendered || model.timerPresets != m_model.timerPresets;
    m_rendered = true;
    m_model = model;
    if (entriesChanged) {
        const QSignalBlocker blocker(m_picker);
        m_picker->clear();
        // A QComboBox uses a QStandardItemModel unless given another, and its items carry the
        // flags that make an entry visible but not selectable. With another model the cast gives
        // null and the flags are left alone.
        auto* items = qobject_cast<QStandardItemModel*>(m_picker->model());
        for (std::size_t i = 0; i < model.entries.size(); ++i) {
            const PresetPickerEntry& entry = model.entries[i];
            m_picker->addItem(qText(entry.title));
            if (items && !entry.enabled)
                items->item(static_cast<int>(i))->setFlags(items->item(static_cast<int>(i))->flags()
                                                           & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        }
    }
    {
        const QSignalBlocker blocker(m_picker);
        // Needed after a refill, since clear drops the index and the first addItem moves it to 0,
        // and also when the selection alone differs.
        m_picker->setCurrentIndex(static_cast<int>(model.selected));
    }
    m_timer->setEnabled(model.timerEnabled);
    if (timerChanged)
        rebuildTimerMenu();
}

// Clearing removes the actions but not the submenus, as a submenu belongs to its parent widget and
// not to the menu's list of actions. The old ones are looked up before new ones are made, so the
// search can't catch a fresh submenu.
void PopoverPresetsSection::rebuildTimerMenu()
{
    QMenu* menu = m_timer->menu();
    menu->clear();
    // Deletion is deferred so that a submenu whose event or signal is still being handled lives
    // until control is back in the event loop.
    for (QMenu* old : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    for (const Preset& preset : m_model.timerPresets) {
        auto* submenu = new QMenu(menuText(preset.name), menu);
        submenu->setObjectName("timerPresetSubmenu");
        menu->addMenu(submenu);
        if (m_fillTemporaryMenu)
            m_fillTemporaryMenu(*submenu, preset);
    }
}

} // namespace tavelin
