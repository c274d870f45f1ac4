/*
 * Shows one app trigger rule as a row of three lines and reports each edit through the callbacks
 * in Actions. render() stores the model and pushes it into the widgets. The handlers read
 * m_model.index at the moment of the edit, so a callback names the position last rendered. Nothing
 * but render() changes the stored model, so an added or removed app appears among the chips only
 * with the next render().
 */
#include "ui/settings/AppTriggerRow.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/CheckBox.h"
#include "ui/common/FramedField.h"
#include "ui/common/OptionalAction.h"
#include "ui/common/SidewaysStrip.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// Left margin of the second and third lines, which sets them in from the rule's first line.
constexpr int indent = 26;

// One application of a rule: its name and a button that removes it, on a capsule.
class AppChip final : public QWidget
{
public:
    // The chip reads its model only here and has no way to update; render() replaces chips
    // instead. A click just calls remove and leaves the chip itself in place.
    AppChip(const AppChipModel& chip, std::function<void()> remove, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("appChip");
        // The label shows only the title, so the id is kept as a property of the widget.
        setProperty("bundleID", qText(chip.bundleID));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(7, 2, 3, 2);
        row->setSpacing(4);
        auto* name = makeStyledLabel("appChipName", qText(chip.title), theme::TextStyle::caption2, Tint::primary, this);
        row->addWidget(name);
        QToolButton* close = makeSymbolButton("removeApp", "xmark", Tint::secondary, this);
        close->setIconSize({9, 9});
        setButtonHelp(close, qText(chip.removeHelp));
        connect(close, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });
        row->addWidget(close);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // The half-pixel inset keeps the smoothed edge inside the widget. A radius of half the
        // height makes the ends round: a chip 18 high gives bounds of 17 and a radius of 8.5.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, theme::tintColor(Tint::secondary, palette(), 0.16));
    }
};

} // namespace

// The preset combo box does not take ownership of presetTitles, so the model must be kept alive
// elsewhere. m_chipRow is built on m_chips, which therefore has to be declared before it in the
// class, as members are initialised in declaration order.
AppTriggerRow::AppTriggerRow(const Actions& actions, QAbstractItemModel* presetTitles, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_enabled(new CheckBox(this))
    , m_name(new TextField(this))
    , m_up(makeSymbolButton("moveRuleUp", "chevron.up", Tint::accent, this))
    , m_down(makeSymbolButton("moveRuleDown", "chevron.down", Tint::accent, this))
    , m_delete(makeSymbolButton("deleteRule", "trash", Tint::secondary, this))
    , m_caption(makeStyledLabel("appsCaption", {}, theme::TextStyle::caption, Tint::secondary, this))
    , m_chips(new QWidget(this))
    , m_chipRow(new QHBoxLayout(m_chips))
{
    setObjectName("appTriggerRow");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4 + 6, 12, 4 + 6);
    column->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    m_enabled->setObjectName("ruleEnabled");
    m_enabled->setAccessibleName("Enabled");
    m_name->setObjectName("ruleName");
    m_name->setPlaceholderText("Rule name");
    first->addWidget(m_enabled);
    first->addWidget(m_name, 1);
    first->addSpacing(8);
    first->addWidget(m_up);
    first->addWidget(m_down);
    first->addWidget(m_delete);
    column->addLayout(first);

    // The small controls take their font from their line, set before they exist: a font set on
    // each afterwards would have every combo box measure itself again.
    auto* secondLine = new QWidget(this);
    secondLine->setFont(theme::font(theme::TextStyle::caption));
    m_preset = new QComboBox(secondLine);
    // The titles come straight from the model, so its changes reach the combo box without render()
    // filling in any entries.
    m_preset->setModel(presetTitles);
    m_mode = new QComboBox(secondLine);
    m_add = new QToolButton(secondLine);
    auto* second = new QHBoxLayout(secondLine);
    second->setContentsMargins(indent, 0, 0, 0);
    second->setSpacing(8);
    m_preset->setObjectName("rulePreset");
    m_preset->setAccessibleName("Preset");
    m_mode->setObjectName("ruleMode");
    m_mode->setAccessibleName("When");
    // An entry's position is both the modeIndex read from the model and the index sent to the mode
    // action, so reordering the texts would change what a choice means.
    m_mode->addItems({"While running", "While active (frontmost)"});
    m_mode->setMaximumWidth(165);
    m_add->setObjectName("addApp");
    m_add->setText("+ Add App");
    m_add->setToolButtonStyle(Qt::ToolButtonTextOnly);
    second->addWidget(m_preset);
    second->addWidget(m_mode);
    second->addStretch(1);
    second->addWidget(m_add);
    column->addWidget(secondLine);

    auto* third = new QHBoxLayout;
    third->setContentsMargins(indent, 0, 0, 0);
    third->setSpacing(6);
    third->addWidget(m_caption);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(5);
    // This stretch must remain the last item: it keeps the chips to the left, and render() counts
    // on it when clearing and inserting.
    m_chipRow->addStretch(1);
    // A strip per rule rather than a scroll area: a viewport and two bars for each row would cost.
    m_strip = new SidewaysStrip(m_chips, this);
    m_strip->setObjectName("appChips");
    m_strip->setFadeRole(QPalette::Base);
    m_strip->setFixedHeight(20);
    third->addWidget(m_strip, 1);
    column->addLayout(third);

    // Each binding pairs a getter, which reads the model, with a handler for the user's edit. The
    // handlers look up m_model.index when they run instead of capturing it, because a later
    // render() may give the row another position.
    m_form.checkBox(
        m_enabled, [](const AppTriggerRowModel& m) { return m.enabled; },
        [this](bool on) { runIfSet(m_actions.enabled, m_model.index, on); });
    m_form.lineEdit(
        m_name, [](const AppTriggerRowModel& m) { return m.name; },
        [this](const std::string& name) { runIfSet(m_actions.name, m_model.index, name); });
    m_form.comboBox(
        m_preset, [](const AppTriggerRowModel& m) { return m.presetIndex; },
        [this](int index) { runIfSet(m_actions.preset, m_model.index, index); });
    m_form.comboBox(
        m_mode, [](const AppTriggerRowModel& m) { return m.modeIndex; },
        [this](int index) { runIfSet(m_actions.mode, m_model.index, index); });
    // The second argument is an offset: -1 moves the rule up and 1 moves it down.
    connect(m_up, &QToolButton::clicked, this, [this] { runIfSet(m_actions.move, m_model.index, -1); });
    connect(m_down, &QToolButton::clicked, this, [this] { runIfSet(m_actions.move, m_model.index, 1); });
    connect(m_delete, &QToolButton::clicked, this, [this] { runIfSet(m_actions.remove, m_model.index); });
    // Opens the menu at the button's lower left corner. popup() returns at once, so the choice
    // arrives later through the action's triggered signal.
    connect(m_add, &QToolButton::clicked, this,
            [this] { addMenu()->popup(m_add->mapToGlobal(QPoint(0, m_add->height()))); });
}

QMenu* AppTriggerRow::addMenu()
{
    // Made on first use: most rows are never asked for one.
    if (!m_menu) {
        // The button owns the menu, which goes away with the row.
        m_menu = new QMenu(m_add);
        m_menu->setObjectName("addAppMenu");
        // Filling is tied to aboutToShow, which comes before each opening, so the entries match
        // the chips and user apps of that moment and not those at creation.
        connect(m_menu, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    }
    return m_menu;
}

void AppTriggerRow::fillMenu()
{
    // Deletes the actions of the previous opening together with their connections, so handlers do
    // not pile up.
    m_menu->clear();
    QAction* choose = m_menu->addAction("Choose App…");
    choose->setObjectName("chooseApp");
    connect(choose, &QAction::triggered, this, [this] { runIfSet(m_actions.chooseApp, m_model.index); });
    std::vector<std::string> inRule;
    for (const AppChipModel& chip : m_model.chips)
        inRule.push_back(chip.bundleID);
    // Without a userApps callback the list of apps passed on is empty; "Choose App…" is already in
    // the menu and does not depend on it.
    const auto items = appMenuItems(inRule, m_actions.userApps ? m_actions.userApps() : std::vector<RunningAppInfo>{});
    if (!items.empty())
        m_menu->addSeparator();
    for (const AppMenuItem& item : items) {
        QString title = qText(item.name);
        // Qt takes a single ampersand in an action's text as a shortcut marker. Doubling it makes
        // "A & B" appear as written.
        QAction* add = m_menu->addAction(title.replace('&', "&&"));
        add->setProperty("bundleID", qText(item.bundleID));
        // Captures the item by value, because the items vector is gone by the time the user picks
        // an entry.
        connect(add, &QAction::triggered, this,
                [this, item] { runIfSet(m_actions.addApp, m_model.index, item.bundleID, item.name); });
    }
}

void AppTriggerRow::render(const AppTriggerRowModel& model)
{
    // Has to be compared before the next line overwrites the old model, or the chips would never
    // count as changed.
    const bool chipsChanged = model.chips != m_model.chips;
    // Stored before the widgets are updated, so a handler that runs during the update already sees
    // the new index.
    m_model = model;
    m_form.render(model);
    m_up->setEnabled(model.moveUpEnabled);
    m_down->setEnabled(model.moveDownEnabled);
    setButtonHelp(m_up, qText(model.moveUpHelp));
    setButtonHelp(m_down, qText(model.moveDownHelp));
    setButtonHelp(m_delete, qText(model.deleteHelp));
    m_add->setVisible(model.showsAddMenu);
    setTextIfChanged(m_caption, qText(model.appsCaption));
    setDimmed(this, !model.enabled);
    // Chips are rebuilt only when their list differs, so a render for a new name or switch leaves
    // the existing ones alone.
    if (chipsChanged) {
        // Stops at one item, the trailing stretch. takeAt() only detaches the layout item, so the
        // chip and the item are deleted separately.
        while (m_chipRow->count() > 1) {
            QLayoutItem* item = m_chipRow->takeAt(0);
            delete item->widget();
            delete item;
        }
        int position = 0;
        for (const AppChipModel& chip : model.chips) {
            // Captures the id by value, since the model passed in may not outlive this call; the
            // index is again read at the click.
            auto* widget = new AppChip(
                chip, [this, id = chip.bundleID] { runIfSet(m_actions.removeApp, m_model.index, id); }, m_chips);
            // Counting up from 0 keeps the model's order and places each chip before the stretch.
            m_chipRow->insertWidget(position++, widget);
        }
        // Comes after the loop, so the strip is told once, when all the chips are in place.
        m_strip->contentChanged();
    }
}

} // namespace tavelin
