/*
 * Draws a PresetBarModel into a row of chips, capsules, buttons and menus, and turns clicks back
 * into signals. The constructor builds the widgets once and connects them; render() then compares
 * the new model with the stored one and updates what they show. The click handlers read m_model at
 * the moment of the click, so one connection serves every later model. The two menus are the
 * costly part and are rebuilt when their slice of the model changes. The symbol helpers keep name
 * and tint as properties on the button, so an icon can be redrawn later from the button alone.
 */
#include "ui/presets/PresetBar.h"

#include <chrono>
#include "ui/common/ElidedLabel.h"
#include "ui/common/SidewaysStrip.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "ui/common/ActivationRow.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int iconSize = 13;

// A symbol on a button, in a tint, drawn again when the palette changes. The name can change
// later (setSymbol) and is kept on the button as the property "symbol", which tests read.
void setSymbol(QAbstractButton* button, const QString& name, Tint tint)
{
    // Name and tint are stored before the icon is drawn because the palette handler in
    // followSymbol() has nothing else to redraw from. Setting the icon directly would leave the
    // old symbol to come back at the next palette change.
    button->setProperty("symbol", name);
    button->setProperty("symbolTint", static_cast<int>(tint));
    button->setIcon(
        QIcon(symbolPixmap(name, theme::tintColor(tint, button->palette()), iconSize, button->devicePixelRatioF())));
}

// Registers the button once for palette changes; setSymbol() can then be called any number of
// times without registering again. The handler looks the properties up on each call, so it draws
// the latest symbol rather than the one current at registration.
void followSymbol(QAbstractButton* button)
{
    button->setIconSize(QSize(iconSize, iconSize));
    followPalette(button, [](QWidget& target, const QPalette& inherited) {
        auto& shown = static_cast<QAbstractButton&>(target);
        const QString name = shown.property("symbol").toString();
        // A button that has not been given a symbol yet has no such property, which reads as an
        // empty name, so there is nothing to redraw.
        if (name.isEmpty())
            return;
        // The tint was stored as an int, so it is cast back here. The colour comes from the
        // palette passed to the handler, not from the button's own.
        const auto tint = static_cast<Tint>(shown.property("symbolTint").toInt());
        shown.setIcon(
            QIcon(symbolPixmap(name, theme::tintColor(tint, inherited), iconSize, shown.devicePixelRatioF())));
    });
}

// Tab focus keeps the button reachable from the keyboard while a mouse click leaves the focus
// where it was. The symbol is set later by the caller, since some buttons change theirs with the
// model.
QToolButton* smallButton(const char* objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setFont(theme::font(theme::TextStyle::callout));
    button->setFocusPolicy(Qt::TabFocus);
    followSymbol(button);
    return button;
}

// Gives the local time of day in the user's locale, without the date: a moment at 17:05 local time
// reads "17:05" or "5:05 PM". Anything finer than a millisecond is cut off by the cast, which the
// short format would not show anyway.
QString shortTime(WallTime time)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds).time(), QLocale::ShortFormat);
}

} // namespace

// The chip factory captures `this` but runs no earlier than the first sync in render(), when the
// other members are set up. The layout handed to m_chips has no widget yet; the constructor body
// installs it on the strip's content widget.
PresetBar::PresetBar(QWidget* parent)
    : QWidget(parent)
    , m_chips(new QHBoxLayout, [this](const Uuid&) { return makeChip(); })
    , m_capsule(new ActivationRow(ActivationRow::Shape::capsule, "activationCapsule", this))
    , m_pausedCapsule(new ActivationRow(ActivationRow::Shape::capsule, "pausedCapsule", this))
    , m_pausedMenu(smallButton("pausedMenu", this))
    , m_automatic(new QPushButton(presetBarText::automatic, this))
    , m_timed(smallButton("timedMenu", this))
    , m_edit(smallButton("editActivePreset", this))
    , m_new(smallButton("newPreset", this))
{
    setObjectName("presetBar");
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);

    // The chips move sideways when they do not fit (either wheel), without scroll bars; a faded
    // edge says more lie beyond it.
    auto* chips = new QWidget;
    chips->setObjectName("presetChips");
    auto* chipRow = m_chips.layout();
    chipRow->setSpacing(6);
    // The 2 pixels above and 2 below are the 4 that render() adds to the tallest chip when it
    // fixes the strip's height; change them together.
    chipRow->setContentsMargins(0, 2, 4, 2);
    chips->setLayout(chipRow);
    m_strip = new SidewaysStrip(chips, this);
    m_strip->setObjectName("presetChipStrip");
    m_strip->setFadeRole(QPalette::Window);
    // The strip is the one item with a stretch factor, so it takes up the spare width and the
    // buttons after it stay at the right end.
    row->addWidget(m_strip, 1);

    row->addWidget(m_capsule);
    m_capsule->hide();
    // The capsule's action button is not made by smallButton(), so it needs its icon size and
    // palette handling set here. Its symbol comes with each model.
    followSymbol(m_capsule->action());
    // What the click means depends on the capsule shown now: a temporary override is cancelled,
    // while a capsule that carries a rule asks for that rule to be paused. Any other capsule does
    // nothing.
    connect(m_capsule->action(), &QToolButton::clicked, this, [this] {
        if (!m_model.capsule)
            return;
        if (m_model.capsule->kind == ActivationCapsuleModel::Kind::temporaryOverride)
            emit cancelOverrideRequested();
        else if (m_model.capsule->ruleID)
            emit pauseRequested(*m_model.capsule->ruleID);
    });

    row->addWidget(m_pausedCapsule);
    m_pausedCapsule->hide();
    m_pausedCapsule->setActionText(presetBarText::resume);
    auto* resume = m_pausedCapsule->action();
    // The capsule form has a single button, so it resumes the first item. The checks mirror the
    // condition under which render() shows this capsule, and also guard front() against an empty
    // list.
    connect(resume, &QToolButton::clicked, this, [this] {
        if (m_model.paused && !m_model.paused->asMenu && !m_model.paused->items.empty())
            emit resumeRequested(m_model.paused->items.front().ruleID);
    });

    m_pausedMenu->setPopupMode(QToolButton::InstantPopup);
    m_pausedMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pausedMenu->setMenu(new QMenu(m_pausedMenu));
    m_pausedMenu->menu()->setObjectName("pausedSchedulesMenu");
    setSymbol(m_pausedMenu, "pause.circle", Tint::orange);
    row->addWidget(m_pausedMenu);
    m_pausedMenu->hide();

    m_automatic->setObjectName("automaticButton");
    m_automatic->setToolTip(presetBarText::automaticHelp);
    m_automatic->setFont(theme::font(theme::TextStyle::callout));
    connect(m_automatic, &QPushButton::clicked, this, &PresetBar::automaticRequested);
    row->addWidget(m_automatic);
    m_automatic->hide();

    m_timed->setText(presetBarText::timed);
    m_timed->setToolTip(presetBarText::timedHelp);
    m_timed->setPopupMode(QToolButton::InstantPopup);
    m_timed->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_timed->setMenu(new QMenu(m_timed));
    m_timed->menu()->setObjectName("timedPresetsMenu");
    setSymbol(m_timed, "timer", Tint::primary);
    row->addWidget(m_timed);

    m_edit->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // One button serves two actions, chosen by the model's editButton. The target is tested first
    // because both branches use it, and duplicateRequested dereferences it.
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (!m_model.editTarget)
            return;
        if (m_model.editButton == PresetBarModel::EditButton::edit)
            openEditor(m_model.editTarget);
        else if (m_model.editButton == PresetBarModel::EditButton::duplicate)
            emit duplicateRequested(*m_model.editTarget);
    });
    row->addWidget(m_edit);
    m_edit->hide();

    m_new->setText(presetBarText::newPreset);
    m_new->setToolTip(presetBarText::newHelp);
    m_new->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSymbol(m_new, "plus", Tint::primary);
    connect(m_new, &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });
    row->addWidget(m_new);

    // Puts the bar in a defined empty state before any real model arrives. m_rendered is still
    // false here, so this pass is not skipped although the model equals the default m_model.
    render(PresetBarModel{});
}

// Called through m_chips when a preset id has no widget yet. The chip gets the current filler
// here; chips that exist when the filler changes get it from setTemporaryMenuFiller(). Apply,
// duplicate and delete pass straight through as the bar's own signals, and edit goes through
// openEditor().
PresetChip* PresetBar::makeChip()
{
    auto* chip = new PresetChip;
    chip->setTemporaryMenuFiller(m_fillTemporaryMenu);
    connect(chip, &PresetChip::applyRequested, this, &PresetBar::applyRequested);
    connect(chip, &PresetChip::editRequested, this, [this](const Preset& preset) { openEditor(preset); });
    connect(chip, &PresetChip::duplicateRequested, this, &PresetBar::duplicateRequested);
    connect(chip, &PresetChip::deleteRequested, this, &PresetBar::deleteRequested);
    return chip;
}

// Reads the order from the layout, which is what the user sees. Layout items without a widget, or
// with one that is not a chip, fail the cast and are skipped.
std::vector<PresetChip*> PresetBar::chips() const
{
    std::vector<PresetChip*> inOrder;
    for (int i = 0; i < m_chips.layout()->count(); ++i)
        if (auto* chip = qobject_cast<PresetChip*>(m_chips.layout()->itemAt(i)->widget()))
            inOrder.push_back(chip);
    return inOrder;
}

// Existing chips and the "Timed" menu are refreshed here because render() would not do it: it
// returns early on an equal model and rebuilds that menu when the timed presets change, not when
// the filler does.
void PresetBar::setTemporaryMenuFiller(TemporaryMenuFiller filler)
{
    m_fillTemporaryMenu = std::move(filler);
    for (PresetChip* chip : chips())
        chip->setTemporaryMenuFiller(m_fillTemporaryMenu);
    rebuildTimedMenu();
}

void PresetBar::openEditor(const std::optional<Preset>& preset)
{
    emit editorRequested(preset);
}

void PresetBar::render(const PresetBarModel& model)
{
    // Callers may render as often as they like; an unchanged model costs one comparison and leaves
    // open menus and the scroll position alone.
    if (m_rendered && model == m_model)
        return;
    // Both flags must be worked out before m_model is overwritten, or each comparison would be the
    // new model against itself. On the first pass they are true, so both menus get built.
    const bool timedChanged = !m_rendered || model.timedPresets != m_model.timedPresets;
    const bool pausedChanged = !m_rendered || model.paused != m_model.paused;
    m_rendered = true;
    m_model = model;

    // Has to come before the height and scrolling steps below, which look the chips up by id and
    // would not find those of new presets.
    m_chips.sync(
        model.chips, [](const PresetChipModel& chip) { return chip.preset.id; },
        [](PresetChip& widget, const PresetChipModel& chip) { widget.render(chip); });
    // The chips stand at their size in the strip before the next frame, not a loop turn later.
    m_strip->contentChanged();
    // The strip is as high as its tallest chip plus the layout's margins: chips of 24 and 26
    // pixels give 26 + 4 = 30. With no chips it shrinks to 4.
    int chipHeight = 0;
    for (const PresetChipModel& chip : model.chips)
        if (PresetChip* widget = m_chips.find(chip.preset.id))
            chipHeight = qMax(chipHeight, widget->sizeHint().height());
    m_strip->setFixedHeight(chipHeight + 4);
    // A newly active preset is brought into view, wherever its chip lies in the strip.
    std::optional<Uuid> active;
    for (const PresetChipModel& chip : model.chips)
        if (chip.active)
            active = chip.preset.id;
    // Scrolls when the active preset differs from the one last shown. If B stays active over ten
    // renders, the strip moves on the first and then stays where the user scrolled it. Losing the
    // active preset clears m_shownActive, so activating B again brings it back into view.
    if (active && active != m_shownActive)
        if (PresetChip* widget = m_chips.find(*active))
            m_strip->ensureVisible(widget);
    m_shownActive = active;

    if (const auto& capsule = model.capsule) {
        // The end time, if there is one, is joined directly to the model's text, so any space
        // between them must already be in `trailing`.
        const QString trailing =
            QString::fromStdString(capsule->trailing) + (capsule->endsAt ? shortTime(*capsule->endsAt) : QString());
        m_capsule->display(capsule->symbol, capsule->iconTint, capsule->tint, capsule->outlined, capsule->textTint,
                           QString::fromStdString(capsule->title), trailing);
        QToolButton* action = m_capsule->action();
        // An empty symbol name means the capsule offers no action, so the button is hidden and its
        // last symbol is left as it was.
        action->setVisible(!capsule->actionSymbol.empty());
        if (!capsule->actionSymbol.empty())
            setSymbol(action, QString::fromStdString(capsule->actionSymbol), Tint::secondary);
        action->setToolTip(QString::fromStdString(capsule->actionHelp));
        action->setAccessibleName(QString::fromStdString(capsule->actionAccessibleName));
    } else {
        m_capsule->hide();
    }

    // At most one of the two paused widgets is visible: the capsule when asMenu is false, the menu
    // button when it is true, neither when nothing is paused.
    m_pausedCapsule->setVisible(model.paused && !model.paused->asMenu);
    m_pausedMenu->setVisible(model.paused && model.paused->asMenu);
    if (model.paused && !model.paused->asMenu) {
        m_pausedCapsule->display("pause.circle", Tint::orange, Tint::orange, true, Tint::primary,
                                 QString::fromStdString(model.paused->label), QString());
        m_pausedCapsule->action()->setToolTip(QString::fromStdString(model.paused->help));
        m_pausedCapsule->action()->setAccessibleName(QString::fromStdString(model.paused->accessibleName));
    }
    // Runs after m_model has been replaced because rebuildPausedMenu() reads from it. Rebuilding
    // on each render would empty the menu under a user who has it open.
    if (pausedChanged)
        rebuildPausedMenu();

    m_automatic->setVisible(model.showsAutomatic);
    m_timed->setEnabled(model.timedEnabled);
    if (timedChanged)
        rebuildTimedMenu();

    // With no edit button the symbol keeps its last value, which does not show because the button
    // is hidden. The help text doubles as the accessible name, since the button shows just an
    // icon.
    m_edit->setVisible(model.editButton != PresetBarModel::EditButton::none);
    if (model.editButton != PresetBarModel::EditButton::none)
        setSymbol(m_edit, model.editButton == PresetBarModel::EditButton::edit ? "pencil" : "doc.on.doc",
                  Tint::primary);
    m_edit->setToolTip(QString::fromStdString(model.editHelp));
    m_edit->setAccessibleName(QString::fromStdString(model.editHelp));
    m_new->setEnabled(model.newEnabled);
}

// Builds one submenu per timed preset from m_model, so render() must store the new model first. A
// submenu the filler leaves empty, or any submenu while no filler is set, is disabled rather than
// opening onto nothing.
void PresetBar::rebuildTimedMenu()
{
    QMenu* menu = m_timed->menu();
    menu->clear();
    for (const Preset& preset : m_model.timedPresets) {
        QMenu* submenu = menu->addMenu(menuText(preset.name));
        if (m_fillTemporaryMenu)
            m_fillTemporaryMenu(*submenu, preset);
        submenu->setEnabled(!submenu->isEmpty());
    }
}

void PresetBar::rebuildPausedMenu()
{
    QMenu* menu = m_pausedMenu->menu();
    menu->clear();
    // The menu is cleared before this test, so entries of schedules that are no longer paused do
    // not linger behind the hidden button.
    if (!m_model.paused || !m_model.paused->asMenu)
        return;
    m_pausedMenu->setText(QString::fromStdString(m_model.paused->label));
    m_pausedMenu->setToolTip(QString::fromStdString(m_model.paused->help));
    for (const ResumeItem& item : m_model.paused->items) {
        // An item without a rule id stands for all paused schedules and is set apart by a
        // separator. Items for rules A and B followed by one without an id give A, B, a line, then
        // that last entry.
        if (!item.ruleID)
            menu->addSeparator();
        // The id is copied into the handler because `item` refers into m_model, which a later
        // render replaces.
        const auto ruleID = item.ruleID;
        connect(menu->addAction(menuText(item.title)), &QAction::triggered, this,
                [this, ruleID] { emit resumeRequested(ruleID); });
    }
}

} // namespace tavelin
