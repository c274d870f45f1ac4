/*
 * Builds the pane where the user arranges the menu-bar label and the popover, and joins it to the
 * controller. Data and edits run in a circle: the controller's state is gathered into an input,
 * menuBarSettingsModel() turns that into a model, and render() writes it into the widgets; a click
 * or choice then runs one of the pane's actions, which changes a copy of the current configuration
 * and writes it back. The live preview takes its own path through renderPreview(). Moving and
 * removing go by each row's index, which render() must keep current.
 */
#include "ui/settings/MenuBarSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "ui/common/CheckBox.h"
#include "ui/common/FormRow.h"
#include "ui/common/FormBinding.h"
#include "ui/common/MenuButton.h"
#include "ui/common/OptionalAction.h"
#include "ui/settings/PaneForm.h"
#include "ui/shell/MenuBarLabelIcon.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// The real menu-bar label, on a rounded plate with a hairline, as the menu bar would show it.
class MenuBarPreview final : public QWidget
{
public:
    explicit MenuBarPreview(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("menuBarPreview");
    }

    // The size hint depends on the cached pixmap, so a new label needs updateGeometry() as well as
    // update(): a repaint alone would squeeze a longer label into the old width.
    void setLabel(const MenuBarLabelModel& label)
    {
        m_label = label;
        m_painted = {};
        updateGeometry();
        update();
    }

    // The pixmap is measured in device pixels, the hint in logical ones. A pixmap of 200 by 44 at
    // ratio 2 counts as 100 by 22; with 10 added at each side and 5 above and below, the hint is
    // 120 by 32.
    QSize sizeHint() const override
    {
        const QPixmap& pixmap = labelPixmap();
        // A ratio of zero or less counts as 1, which keeps the divisions below valid.
        const qreal ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1;
        return {static_cast<int>(pixmap.width() / ratio) + 20, static_cast<int>(pixmap.height() / ratio) + 10};
    }

protected:
    // The label is painted with the palette's colours, so a palette change makes the cached pixmap
    // stale.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            m_painted = {};
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the pen's width of 0.5, so the hairline's outer edge falls on the
        // widget's edge instead of being clipped. At a width of 120 the outline runs from 0.25 to
        // 119.75.
        const QRectF plate = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath shape;
        shape.addRoundedRect(plate, 7, 7);
        painter.fillPath(shape, palette().color(QPalette::Window));
        QColor border = palette().color(QPalette::Mid);
        border.setAlphaF(0.5f);
        painter.setPen(QPen(border, 0.5));
        painter.drawPath(shape);
        const QPixmap& pixmap = labelPixmap();
        const qreal ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1;
        const QSizeF size(pixmap.width() / ratio, pixmap.height() / ratio);
        // The label is centred in logical pixels: 100 by 22 in a widget of 120 by 32 starts at
        // (10, 5).
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
    }

private:
    // Paints the label when it is first needed and returns the cached pixmap until setLabel() or a
    // palette change empties it. sizeHint() and paintEvent() share it, so the size asked for
    // belongs to the picture drawn.
    const QPixmap& labelPixmap() const
    {
        if (m_painted.isNull())
            m_painted = paintMenuBarLabel(m_label, palette(), devicePixelRatioF());
        return m_painted;
    }

    MenuBarLabelModel m_label;
    // Null means that the label must be painted again. It is mutable because the const sizeHint()
    // may be the first to need it.
    mutable QPixmap m_painted;
};

// A title for a button or check box, which would read "&" as a mnemonic.
QString buttonText(const std::string& text)
{
    // "Presets & timers" becomes "Presets && timers", which Qt draws with one ampersand.
    return qText(text).replace('&', QStringLiteral("&&"));
}

// A row of an ordered list: its title (a check box for popover sections), an optional value and
// remove button, and the two move buttons.
class OrderedRow final : public QWidget
{
public:
    // Creates the parts that this kind of row needs and leaves the other pointers null. The
    // stretch after the title pushes the value and the buttons to the right edge.
    OrderedRow(bool checkable, bool removable, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("orderedRow");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(formRowPadding + 2, 6, formRowPadding, 6);
        row->setSpacing(4);
        if (checkable) {
            check = new CheckBox(this);
            check->setObjectName("rowShown");
            row->addWidget(check);
        } else {
            title = makePlainLabel("rowTitle", this);
            row->addWidget(title);
        }
        row->addStretch(1);
        if (removable) {
            value = makeStyledLabel("rowValue", {}, theme::TextStyle::caption, Tint::secondary, this);
            row->addWidget(value);
            row->addSpacing(6);
        }
        up = makeSymbolButton("moveUp", "chevron.up", Tint::accent, this);
        down = makeSymbolButton("moveDown", "chevron.down", Tint::accent, this);
        row->addWidget(up);
        row->addWidget(down);
        if (removable) {
            remove = makeSymbolButton("remove", "minus.circle", Tint::red, this);
            row->addWidget(remove);
        }
    }

    // Fills what both kinds of row share; MenuBarSettings::render() sets the value, the remove
    // button's help and the check mark itself. The position is stored on each call because a row
    // that is kept may have moved in the list.
    void render(const OrderedRowModel& model, int position)
    {
        index = position;
        if (title)
            setTextIfChanged(title, qText(model.label));
        // A check box reads "&" as a mnemonic: "Presets & timers" must keep its ampersand.
        if (check && check->text() != buttonText(model.label))
            check->setText(buttonText(model.label));
        up->setEnabled(model.moveUpEnabled);
        down->setEnabled(model.moveDownEnabled);
        setButtonHelp(up, qText(model.moveUpHelp));
        setButtonHelp(down, qText(model.moveDownHelp));
    }

    // The row's place in the list as last rendered. The click handlers read it at the time of the
    // click.
    int index = 0;
    // The constructor makes either this or check, so exactly one of the two is non-null.
    QLabel* title = nullptr;
    QCheckBox* check = nullptr;
    // Like remove, this exists only in a removable row; code that fills it must know which kind of
    // row it holds.
    QLabel* value = nullptr;
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    QToolButton* remove = nullptr;
};

// Hands a layout that has no parent yet to a new widget, which then owns it. render() relies on
// this when it hides the readout list through the layout's parentWidget(). Margins and spacing are
// zero because the rows bring their own padding.
QWidget* listHolder(QWidget* parent, QBoxLayout* layout, const char* objectName)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(objectName);
    holder->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return holder;
}

} // namespace

// Builds the fixed widgets once; the list rows and whatever depends on the model come with
// render(). Members are initialized in the order of their declaration, so m_addReadout must stay
// declared before m_addMenu, which takes it as its parent. m_fanRow and m_sensorRow are null until
// the body adds their rows to the section.
MenuBarSettings::MenuBarSettings(QWidget* parent)
    : QWidget(parent)
    , m_preview(new MenuBarPreview(this))
    , m_showIcon(new CheckBox(this))
    , m_showMarker(new CheckBox(this))
    , m_layout(new QComboBox(this))
    , m_readoutSection(new FormSection("Menu Bar Readouts (in order)", {}, this))
    , m_noReadouts(makeNoteLabel("noReadouts", "No readouts selected — only the icon is shown.", this))
    , m_readouts(new QVBoxLayout,
                 [this](const int&) {
                     // A readout row has a plain title and can be removed. Its handlers look up
                     // the row's index and the action when clicked, so they stay right after a
                     // reorder and after setActions(). An offset of -1 means one place up and 1
                     // means one place down.
                     auto* row = new OrderedRow(false, true, this);
                     connect(row->up, &QToolButton::clicked, row,
                             [this, row] { runIfSet(m_actions.moveReadout, row->index, -1); });
                     connect(row->down, &QToolButton::clicked, row,
                             [this, row] { runIfSet(m_actions.moveReadout, row->index, 1); });
                     connect(row->remove, &QToolButton::clicked, row,
                             [this, row] { runIfSet(m_actions.removeReadout, row->index); });
                     return row;
                 })
    , m_addReadout(new MenuButton(MenuButton::Arrow::shown, this))
    , m_addMenu(new QMenu(m_addReadout))
    , m_sources(new FormSection("Readout Sources", {}, this))
    , m_fanRow(nullptr)
    , m_fan(new QComboBox(this))
    , m_sensorRow(nullptr)
    , m_sensor(new QComboBox(this))
    , m_sections(new QVBoxLayout,
                 [this](const int& key) {
                     auto* row = new OrderedRow(true, false, this);
                     // render() makes the key from the section, so the cast back is exact.
                     // Visibility goes by the section itself, moves by the row's position, since a
                     // move swaps neighbours.
                     const auto section = static_cast<PopoverConfig::Section>(key);
                     connect(row->check, &QCheckBox::clicked, row,
                             [this, section](bool on) { runIfSet(m_actions.sectionShown, section, on); });
                     connect(row->up, &QToolButton::clicked, row,
                             [this, row] { runIfSet(m_actions.moveSection, row->index, -1); });
                     connect(row->down, &QToolButton::clicked, row,
                             [this, row] { runIfSet(m_actions.moveSection, row->index, 1); });
                     return row;
                 })
    , m_presets(new QVBoxLayout, [this](const Uuid& id) {
        auto* row = new QWidget(this);
        row->setObjectName("popoverPresetRow");
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(formRowPadding + 2, 6, formRowPadding + 2, 6);
        auto* check = new CheckBox(row);
        check->setObjectName("presetShown");
        layout->addWidget(check);
        layout->addStretch(1);
        // The id is copied into the handler because the parameter is only a reference. The row is
        // the connection's context object, so the connection ends when the row is destroyed.
        connect(check, &QCheckBox::clicked, row, [this, id](bool on) { runIfSet(m_actions.presetShown, id, on); });
        return row;
    })
{
    setObjectName("menuBarSettings");
    QVBoxLayout* column = makePaneColumn(this);

    auto* appearance = new FormSection(
        "Menu Bar Appearance",
        "Shows ◆ in the menu bar whenever Tavelin is actively controlling any fan rather than leaving it on Automatic.",
        this);
    m_showIcon->setObjectName("showFanIcon");
    m_showMarker->setObjectName("showControlMarker");
    m_layout->setObjectName("menuBarLayout");
    // The box lists the layouts in the order of allLayouts, and the layout action uses the chosen
    // index to look one up there. menuBarSettingsModel() reports stacked as 1, so stacked must
    // stay second in that array.
    for (const MenuBarConfig::Layout layout : MenuBarConfig::allLayouts)
        m_layout->addItem(qText(menuBarLayoutLabel(layout)));
    appearance->addRow(formRow("Preview", m_preview, this));
    appearance->addRow(formRow("Show fan icon", m_showIcon, this));
    appearance->addRow(formRow("Show active control marker (◆)", m_showMarker, this));
    appearance->addRow(formRow("Layout", m_layout, this));
    column->addWidget(appearance);

    m_noReadouts->setContentsMargins(formRowPadding + 2, formRowPadding, formRowPadding + 2, formRowPadding);
    m_readoutSection->addRow(m_noReadouts);
    m_readoutSection->addRow(listHolder(this, m_readouts.layout(), "menuBarReadouts"));
    m_addReadout->setObjectName("addReadout");
    m_addReadout->setText("Add readout…");
    m_addReadout->setPopupMode(QToolButton::InstantPopup);
    m_addReadout->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_addReadout->setFont(theme::font(theme::TextStyle::caption));
    m_addReadout->setMenu(m_addMenu);
    m_addMenu->setObjectName("addReadoutMenu");
    m_readoutSection->addRow(formRow({}, m_addReadout, this));
    column->addWidget(m_readoutSection);

    m_fan->setObjectName("readoutFan");
    m_sensor->setObjectName("readoutSensor");
    // The rows are kept as members because render() shows or hides each one separately, together
    // with its title.
    m_fanRow = m_sources->addRow(formRow("Fan to display", m_fan, this));
    m_sensorRow = m_sources->addRow(formRow("Specific sensor", m_sensor, this));
    column->addWidget(m_sources);

    auto* sections = new FormSection("Popover Sections (order & visibility)", {}, this);
    sections->addRow(listHolder(this, m_sections.layout(), "popoverSections"));
    column->addWidget(sections);

    auto* presets = new FormSection(
        "Presets Shown in Popover",
        "Automatic always stays accessible in the popover (including a fallback button if both Fans and Presets are "
        "hidden).",
        this);
    presets->addRow(listHolder(this, m_presets.layout(), "popoverPresets"));
    column->addWidget(presets);
    column->addStretch(1);

    // Each binding ties a widget to the model field it shows and to the action that receives its
    // edits.
    m_form.checkBox(
        m_showIcon, [](const MenuBarSettingsModel& m) { return m.showIcon; }, relay(m_actions.showIcon));
    m_form.checkBox(
        m_showMarker, [](const MenuBarSettingsModel& m) { return m.showControlMarker; },
        relay(m_actions.showControlMarker));
    m_form.comboBox(
        m_layout, [](const MenuBarSettingsModel& m) { return m.layoutIndex; }, relay(m_actions.layout));
    // Without a picker the index is -1, which Qt takes as no selection; render() hides the row in
    // that case.
    m_form.comboBox(
        m_fan, [](const MenuBarSettingsModel& m) { return m.fanPicker ? m.fanPicker->index : -1; },
        relay(m_actions.fan));
    m_form.comboBox(
        m_sensor, [](const MenuBarSettingsModel& m) { return m.sensorPicker ? m.sensorPicker->index : -1; },
        relay(m_actions.sensor));
}

// Brings the widgets into line with the model, and may run often because the readout values follow
// the live readings. The add menu is therefore rebuilt only when its contents differ, and the
// lists are synced by key.
void MenuBarSettings::render(const MenuBarSettingsModel& model)
{
    // The comparison needs the previous model, so it must come before m_model is overwritten.
    // Clearing the menu deletes its actions, which should not happen under an open menu merely
    // because a reading changed.
    if (model.availableReadouts != m_model.availableReadouts || m_addMenu->isEmpty()) {
        m_addMenu->clear();
        for (std::size_t i = 0; i < model.availableReadouts.size(); ++i) {
            const MenuBarConfig::Readout readout = model.availableReadouts[i];
            QString title = qText(model.availableLabels[i]);
            // A menu title reads "&" as a mnemonic too, so it is doubled here as for buttons.
            QAction* add = m_addMenu->addAction(title.replace('&', "&&"));
            add->setProperty("readout", static_cast<int>(readout));
            // The handler holds the readout itself, not its place in the menu, so it does not
            // depend on the order of the list.
            connect(add, &QAction::triggered, this, [this, readout] { runIfSet(m_actions.addReadout, readout); });
        }
    }
    m_model = model;
    // The items go in before m_form.render() selects an index, because a combo box can only select
    // an item that it already has.
    formField::showItems(m_fan, model.fanPicker ? model.fanPicker->titles : std::vector<std::string>{});
    formField::showItems(m_sensor, model.sensorPicker ? model.sensorPicker->titles : std::vector<std::string>{});
    m_form.render(model);

    m_noReadouts->setVisible(model.showsNoReadoutsText);
    m_readouts.sync(
        model.readouts, [](const ReadoutRowModel& row) { return static_cast<int>(row.readout); },
        [&model](QWidget& widget, const ReadoutRowModel& row) {
            auto& ordered = static_cast<OrderedRow&>(widget);
            // The index is the element's distance from the start of the vector: the third row
            // gives 2. This holds only while sync() passes on the model's own elements and not
            // copies of them.
            const auto index = static_cast<int>(&row - model.readouts.data());
            ordered.render(row.row, index);
            setTextIfChanged(ordered.value, qText(row.value));
            setButtonHelp(ordered.remove, qText(row.removeHelp));
        });
    // The whole holder is hidden when the list is empty, leaving the note in its place.
    m_readouts.layout()->parentWidget()->setVisible(!model.readouts.empty());
    // Once every readout is listed there is nothing left to add. Hiding the button's parent takes
    // its form row away too.
    m_addReadout->parentWidget()->setVisible(!model.availableReadouts.empty());
    m_readoutSection->updateDividers();

    // The section goes when neither picker is wanted, so that no heading is left over an empty
    // box. The dividers are updated after the rows have been shown or hidden.
    m_sources->setVisible(model.fanPicker.has_value() || model.sensorPicker.has_value());
    m_fanRow->setVisible(model.fanPicker.has_value());
    m_sensorRow->setVisible(model.sensorPicker.has_value());
    m_sources->updateDividers();

    m_sections.sync(
        model.sections, [](const PopoverSectionRowModel& row) { return static_cast<int>(row.section); },
        [&model](QWidget& widget, const PopoverSectionRowModel& row) {
            auto& ordered = static_cast<OrderedRow&>(widget);
            ordered.render(row.row, static_cast<int>(&row - model.sections.data()));
            // Drawing the model's state must not look like an edit, so the box's signals are held
            // back until the end of this callback.
            const QSignalBlocker quiet(ordered.check);
            ordered.check->setChecked(row.visible);
        });
    m_presets.sync(
        model.presets, [](const PopoverPresetRowModel& row) { return row.id; },
        [](QWidget& widget, const PopoverPresetRowModel& row) {
            // The name must match the one given where the row is built; the result is used without
            // a null check.
            auto* check = widget.findChild<QCheckBox*>("presetShown");
            // The box returns its text with the doubled ampersand, so the comparison has to use
            // the escaped form. Comparing the plain name would set the text again on each render
            // for a name with "&".
            if (check->text() != buttonText(row.name))
                check->setText(buttonText(row.name));
            const QSignalBlocker quiet(check);
            check->setChecked(row.shown);
            check->setEnabled(row.enabled);
        });
}

// The member is a plain QWidget because the preview's type is local to this file. The cast holds
// since the constructor puts nothing else there.
void MenuBarSettings::renderPreview(const MenuBarLabelModel& label)
{
    static_cast<MenuBarPreview*>(m_preview)->setLabel(label);
}

// The actions and observers keep references to the controller and the pane, so both must exist for
// as long as these can run.
void bindMenuBarSettings(MenuBarSettings& pane, ControllerBridge& bridge)
{
    FanController& controller = bridge.controller();
    // An edit that cannot be applied arrives as nullopt and writes nothing. A plain configuration
    // converts to the optional, so the simple switches use the same path.
    const auto writeMenuBar = [&controller](std::optional<MenuBarConfig> config) {
        if (config)
            controller.setMenuBarConfig(std::move(*config));
    };
    const auto writePopover = [&controller](std::optional<PopoverConfig> config) {
        if (config)
            controller.setPopoverConfig(std::move(*config));
    };
    MenuBarSettings::Actions actions;
    // The configuration is read afresh at each edit and only one field is changed, so settings
    // changed elsewhere since the last render are not overwritten with old values.
    actions.showIcon = [&controller, writeMenuBar](bool on) {
        MenuBarConfig config = controller.menuBarConfig();
        config.showIcon = on;
        writeMenuBar(config);
    };
    actions.showControlMarker = [&controller, writeMenuBar](bool on) {
        MenuBarConfig config = controller.menuBarConfig();
        config.showControlMarker = on;
        writeMenuBar(config);
    };
    actions.layout = [&controller, writeMenuBar](int index) {
        // An index of -1, a combo box's value for no selection, is dropped here before the cast to
        // an unsigned type could turn it into a huge one.
        if (index < 0 || index >= static_cast<int>(MenuBarConfig::allLayouts.size()))
            return;
        MenuBarConfig config = controller.menuBarConfig();
        config.layout = MenuBarConfig::allLayouts[static_cast<std::size_t>(index)];
        writeMenuBar(config);
    };
    // readoutMoved() gives nullopt when there is nothing to swap with, and then no write follows.
    actions.moveReadout = [&controller, writeMenuBar](int index, int by) {
        writeMenuBar(readoutMoved(controller.menuBarConfig(), index, by));
    };
    actions.removeReadout = [&controller, writeMenuBar](int index) {
        writeMenuBar(readoutRemoved(controller.menuBarConfig(), index));
    };
    actions.addReadout = [&controller, writeMenuBar](MenuBarConfig::Readout readout) {
        writeMenuBar(readoutAdded(controller.menuBarConfig(), readout));
    };
    // The sources as the pickers list them now.
    actions.fan = [&controller, writeMenuBar](int index) {
        // The choice arrives as a place in the picker. fanChosen() needs the list of fans to turn
        // it into the id that is stored, so the input is gathered again here.
        writeMenuBar(
            fanChosen(controller.menuBarConfig(), untracked([&] { return menuBarSettingsInput(controller); }), index));
    };
    actions.sensor = [&controller, writeMenuBar](int index) {
        writeMenuBar(sensorChosen(controller.menuBarConfig(),
                                  untracked([&] { return menuBarSettingsInput(controller); }), index));
    };
    actions.sectionShown = [&controller, writePopover](PopoverConfig::Section section, bool shown) {
        writePopover(popoverSectionShown(controller.popoverConfig(), section, shown));
    };
    actions.moveSection = [&controller, writePopover](int index, int by) {
        writePopover(popoverSectionMoved(controller.popoverConfig(), index, by));
    };
    // For the automatic preset popoverPresetShown() gives nullopt, so it cannot be hidden this way
    // even if its box were enabled.
    actions.presetShown = [&controller, writePopover](const Uuid& id, bool shown) {
        writePopover(popoverPresetShown(controller.popoverConfig(), id, shown));
    };
    // The actions are handed over before the observers below can render anything the user might
    // click.
    pane.setActions(std::move(actions));

    // The settings and the preview are observed separately, so a change in the live label can
    // redraw the preview without going through the lists and pickers.
    bridge.observeSection<MenuBarSettingsInput>(
        &pane, "menuBarSettings", [&controller] { return menuBarSettingsInput(controller); },
        [&pane](const MenuBarSettingsInput& input) { pane.render(menuBarSettingsModel(input)); });
    bridge.observeSection<MenuBarLabelModel>(
        &pane, "menuBarPreview", [&controller] { return makeMenuBarLabelModel(menuBarLabelInput(controller)); },
        [&pane](const MenuBarLabelModel& label) { pane.renderPreview(label); });
}

} // namespace tavelin
