/*
 * Lets the user list, edit and re-record global shortcuts, while the controller holds the list
 * that counts. Rows only emit signals carrying a binding's id; the pane answers by copying the
 * controller's list, changing the copy and setting it whole, or by calling the recorder. Redrawing
 * starts from two sides, a section update from the bridge and the recorder's change callback, and
 * both end in render(), which merges the two states into one model. While a recording runs, the
 * pane filters the application's events and passes key presses to the recorder as Mac key codes.
 */
#include "ui/settings/GlobalShortcutsSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/ControllerBridge.h"
#include "desktop/MacKeyPositions.h"
#include "ui/common/CardBackground.h"
#include "ui/common/CheckBox.h"
#include "ui/common/FormRow.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// A key code no Mac key has: the recorder refuses it.
constexpr std::uint32_t noMacKey = 0xffff;

// The Mac key at the position that types `key` on a US keyboard (offscreen and synthetic events
// carry no scan code).
std::uint32_t macKeyCodeForQtKey(int key)
{
    // Code 0 is a real key here (A), so a key missing from the table has to be reported as
    // noMacKey, not as 0. Return and Enter keep separate codes, while Meta and the left Super key
    // share one.
    static const std::map<int, std::uint32_t> table {
        {Qt::Key_A, 0},          {Qt::Key_S, 1},           {Qt::Key_D, 2},          {Qt::Key_F, 3},
        {Qt::Key_H, 4},          {Qt::Key_G, 5},           {Qt::Key_Z, 6},          {Qt::Key_X, 7},
        {Qt::Key_C, 8},          {Qt::Key_V, 9},           {Qt::Key_B, 11},         {Qt::Key_Q, 12},
        {Qt::Key_W, 13},         {Qt::Key_E, 14},          {Qt::Key_R, 15},         {Qt::Key_Y, 16},
        {Qt::Key_T, 17},         {Qt::Key_1, 18},          {Qt::Key_2, 19},         {Qt::Key_3, 20},
        {Qt::Key_4, 21},         {Qt::Key_6, 22},          {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},         {Qt::Key_7, 26},          {Qt::Key_Minus, 27},     {Qt::Key_8, 28},
        {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31},       {Qt::Key_U, 32},
        {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},        {Qt::Key_P, 35},         {Qt::Key_Return, 36},
        {Qt::Key_Enter, 76},     {Qt::Key_L, 37},          {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
        {Qt::Key_K, 40},         {Qt::Key_Semicolon, 41},  {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43},
        {Qt::Key_Slash, 44},     {Qt::Key_N, 45},          {Qt::Key_M, 46},         {Qt::Key_Period, 47},
        {Qt::Key_Tab, 48},       {Qt::Key_Space, 49},      {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51},
        {Qt::Key_Escape, 53},    {Qt::Key_Meta, 55},       {Qt::Key_Super_L, 55},   {Qt::Key_Super_R, 54},
        {Qt::Key_Shift, 56},     {Qt::Key_CapsLock, 57},   {Qt::Key_Alt, 58},       {Qt::Key_Control, 59},
        {Qt::Key_F5, 96},        {Qt::Key_F6, 97},         {Qt::Key_F7, 98},        {Qt::Key_F3, 99},
        {Qt::Key_F8, 100},       {Qt::Key_F9, 101},        {Qt::Key_F11, 103},      {Qt::Key_F10, 109},
        {Qt::Key_F12, 111},      {Qt::Key_Home, 115},      {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},
        {Qt::Key_F4, 118},       {Qt::Key_End, 119},       {Qt::Key_F2, 120},       {Qt::Key_PageDown, 121},
        {Qt::Key_F1, 122},       {Qt::Key_Left, 123},      {Qt::Key_Right, 124},    {Qt::Key_Down, 125},
        {Qt::Key_Up, 126},
    };
    const auto found = table.find(key);
    return found == table.end() ? noMacKey : found->second;
}

const KeyboardLayout& layoutOrUSLegends(const KeyboardLayout* layout)
{
    // Static because the caller keeps the returned reference: the pane stores it in m_layout for
    // its whole life.
    static const NoKeyboardLayout usLegends;
    return layout ? *layout : usLegends;
}

QToolButton* trashButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName("removeShortcut");
    button->setAutoRaise(true);
    button->setIconSize(QSize(13, 13));
    button->setToolTip("Remove shortcut");
    return button;
}

} // namespace

RecorderKeyPress recorderKeyPress(const QKeyEvent& event)
{
    RecorderKeyPress press;
    // This tests whether the scan code has an entry, not whether the key code is nonzero, so a key
    // whose code is 0 still takes this branch. The Qt key is consulted only without an entry, as
    // it depends on the active layout and the scan code does not.
    if (const auto fromScanCode = macKeyCodeForScanCode(event.nativeScanCode()))
        press.keyCode = *fromScanCode;
    else
        press.keyCode = macKeyCodeForQtKey(event.key());
    const Qt::KeyboardModifiers held = event.modifiers();
    if (held.testFlag(Qt::MetaModifier))
        press.modifiers.insert(ShortcutModifiers::command());
    if (held.testFlag(Qt::AltModifier))
        press.modifiers.insert(ShortcutModifiers::option());
    if (held.testFlag(Qt::ControlModifier))
        press.modifiers.insert(ShortcutModifiers::control());
    if (held.testFlag(Qt::ShiftModifier))
        press.modifiers.insert(ShortcutModifiers::shift());
    // The key's own character whatever the modifiers: Qt names printable keys by their upper-case
    // character in the current layout.
    if (event.key() > 0x20 && event.key() < 0x7f)
        press.characters = QString(QChar(event.key())).toLower().toStdString();
    // Characters stay unset for Space, arrows, function keys and letters outside ASCII, whose Qt
    // key values fall outside the tested range. Shift+A gives "a", with the shift held only in the
    // modifiers.
    return press;
}

// Builds the row's widgets and turns their user actions into the row's signals. Nothing is filled
// in here: the texts, choices and states arrive with the first render().
ShortcutRow::ShortcutRow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("shortcutRow");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(formRowPadding + 2, 8, formRowPadding + 2, 8);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    column->addLayout(line);
    m_enabled = new CheckBox(this);
    m_enabled->setObjectName("shortcutEnabled");
    m_action = new QComboBox(this);
    m_action->setObjectName("shortcutAction");
    m_action->setAccessibleName("Action");
    m_action->setFont(theme::font(theme::TextStyle::callout));
    m_recorder = new QPushButton(this);
    m_recorder->setObjectName("shortcutRecorder");
    m_recorder->setFlat(true);
    m_recorder->setToolTip("Click to record a new shortcut (must include ⌘, ⌥, or ⌃)");
    m_recorder->setMinimumWidth(124);
    m_remove = trashButton(this);
    line->addWidget(m_enabled);
    line->addWidget(m_action, 1);
    line->addWidget(m_recorder);
    line->addWidget(m_remove);

    m_statusRow = new QWidget(this);
    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(26, 0, 0, 0);
    status->setSpacing(4);
    // The warning symbol has to agree with m_statusIsWarning's initial true, because render()
    // swaps the symbol only when that flag changes.
    m_statusSymbol = makeSymbolLabel("exclamationmark.triangle.fill", Tint::orange, 11, m_statusRow);
    m_status = makeStyledLabel("shortcutStatus", {}, theme::TextStyle::caption, Tint::orange, m_statusRow);
    m_status->setWordWrap(true);
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    status->addWidget(m_status, 1);
    column->addWidget(m_statusRow);

    // clicked and activated fire for the user's actions, not for setChecked() or
    // setCurrentIndex(), so rendering never comes back as an edit. The id is read from m_model at
    // the moment of the click, so it is the id of the binding last rendered.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { emit enabledChosen(m_model.id, on); });
    // The list holds dividers, so a row of the box is not a position in the choices: each item
    // carries its choice's position as its data.
    connect(m_action, &QComboBox::activated, this, [this](int row) {
        // A divider has no data, so its QVariant is invalid and nothing is emitted.
        const QVariant choice = m_action->itemData(row);
        if (choice.isValid())
            emit actionChosen(m_model.id, choice.toInt());
    });
    connect(m_recorder, &QPushButton::clicked, this, [this] { emit recorderClicked(m_model.id); });
    connect(m_remove, &QToolButton::clicked, this, [this] { emit removeRequested(m_model.id); });
    applyColors();
}

void ShortcutRow::render(const ShortcutRowModel& model)
{
    // Has to be compared before m_model is overwritten on the next line, or the choices would
    // always look unchanged.
    const bool choicesChanged = model.choices != m_model.choices;
    m_model = model;
    const QString action = qText(model.actionLabel);
    {
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(model.enabled);
    }
    m_enabled->setAccessibleName("Enable shortcut for " + action);
    {
        const QSignalBlocker quiet(m_action);
        // The items are rebuilt only when the choices differ, so a change of status or recording
        // state leaves the box's list alone. The count test fills a box that has no items yet.
        if (choicesChanged || m_action->count() == 0) {
            m_action->clear();
            for (const auto& choice : model.choices) {
                if (choice.separatorBefore)
                    m_action->insertSeparator(m_action->count());
                // The position comes from the element's address within the vector, so the loop
                // variable must stay a reference. With a divider before the third choice, the box
                // rows 0, 1 and 3 carry the positions 0, 1 and 2.
                m_action->addItem(qText(choice.title), static_cast<int>(&choice - model.choices.data()));
            }
        }
        // Maps the choice's position back to a box row, past the dividers. Without a match
        // findData() returns -1, which leaves the box with no selection.
        m_action->setCurrentIndex(m_action->findData(model.selectedChoice));
    }
    m_recorder->setText(qText(model.recorderLabel));
    m_recorder->setAccessibleName(qText(model.recorderAccessibleName));
    m_remove->setAccessibleName("Remove shortcut for " + action);
    m_statusRow->setVisible(!model.status.empty());
    setTextIfChanged(m_status, qText(model.status));
    if (model.statusIsWarning != m_statusIsWarning) {
        m_statusIsWarning = model.statusIsWarning;
        QLabel* symbol = makeSymbolLabel(m_statusIsWarning ? "exclamationmark.triangle.fill" : "info.circle",
                                         Tint::orange, 11, m_statusRow);
        // replaceWidget() hands back the old layout item, which the caller must delete, and leaves
        // the old label alive. That is why there are two deletes.
        delete m_statusRow->layout()->replaceWidget(m_statusSymbol, symbol);
        delete m_statusSymbol;
        m_statusSymbol = symbol;
    }
    // A disabled binding is dimmed as a whole row. The effect is created only when none is set, so
    // repeated renders don't replace it; setting a null effect deletes the old one.
    if (!model.enabled && !graphicsEffect()) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.6);
        setGraphicsEffect(effect);
    } else if (model.enabled && graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    applyColors();
}

// Styles the recorder button for its two states: the callout font in the accent colour while
// recording, otherwise bold monospace in the primary colour. It reads m_model.recording, so
// render() stores the model before calling it.
void ShortcutRow::applyColors()
{
    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(theme::font(theme::TextStyle::callout).pointSizeF());
    mono.setWeight(QFont::DemiBold);
    if (m_model.recording) {
        m_recorder->setFont(theme::font(theme::TextStyle::callout));
    } else {
        m_recorder->setFont(mono);
    }
    QPalette palette = m_recorder->palette();
    // Colours are resolved against the row's palette, not the button's, since the button's own
    // palette carries the overrides set by an earlier call.
    const QColor ink = m_model.recording ? theme::tintColor(Tint::accent, this->palette())
                                         : theme::tintColor(Tint::primary, this->palette());
    palette.setColor(QPalette::ButtonText, ink);
    QColor tint = theme::tintColor(Tint::accent, this->palette());
    tint.setAlphaF(0.12f);
    palette.setColor(QPalette::Button, tint);
    m_recorder->setPalette(palette);
    m_recorder->setAutoFillBackground(true);
    m_remove->setIcon(QIcon(symbolPixmap("trash", theme::tintColor(Tint::secondary, this->palette()), 13,
                                         devicePixelRatioF())));
}

void ShortcutRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // No loop arises from this: applyColors() sets a palette on the recorder button, not on the
    // row itself.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// Sets up the recorder, the card with its rows and add button, and then the subscription to the
// controller. m_rows starts out without a layout and gets its real one once the card exists.
GlobalShortcutsSettings::GlobalShortcutsSettings(ControllerBridge& bridge, const KeyboardLayout* layout,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_bridge(bridge)
    , m_layout(layoutOrUSLegends(layout))
    , m_rows(nullptr, nullptr)
{
    setObjectName("globalShortcutsSettings");
    m_recorder = std::make_unique<ShortcutRecorder>(bridge.controller(), m_layout);
    // The event filter is switched before the redraw, so by the time a row shows that it is
    // recording, key presses are already being caught.
    m_recorder->setOnChange([this] {
        recordingChanged();
        render();
    });

    QVBoxLayout* column = makePaneColumn(this);
    CardBackground* card = addSection(
        column, "Global Keyboard Shortcuts",
        "Every shortcut must include ⌘, ⌥, or ⌃. Core macOS shortcuts (⌘Q, ⌘W, ⌘H, ⌘M, ⌘⇥, ⌘Space) are "
        "protected. Click any key combination to record a new one, or press Escape to cancel. Shortcuts that "
        "change fans need the connected helper; Open Window and Return to Automatic always work.",
        this, "shortcutsSection");
    m_rowsHost = new QWidget(card);
    auto* rows = new QVBoxLayout(m_rowsHost);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    card->contentLayout()->addWidget(m_rowsHost);
    // Makes the widget for a binding. The id argument is ignored because each signal carries the
    // id itself.
    m_rows = KeyedWidgets<Uuid, ShortcutRow>(rows, [this](const Uuid&) {
        auto* row = new ShortcutRow(m_rowsHost);
        FanController& controller = m_bridge.controller();
        connect(row, &ShortcutRow::enabledChosen, this, [&controller](const Uuid& id, bool on) {
            auto list = controller.globalShortcuts();
            for (auto& binding : list)
                if (binding.id == id)
                    binding.enabled = on;
            controller.setGlobalShortcuts(std::move(list));
        });
        connect(row, &ShortcutRow::actionChosen, this, [this, &controller](const Uuid& id, int choice) {
            // The position refers to the choices in the rendered model, so it is looked up there
            // and not in the controller's list. An unknown row, a position out of range or a
            // choice without an action changes nothing.
            const auto modelRow = std::find_if(m_model.rows.begin(), m_model.rows.end(),
                                               [&](const auto& r) { return r.id == id; });
            if (modelRow == m_model.rows.end() || choice < 0 ||
                choice >= static_cast<int>(modelRow->choices.size()) ||
                !modelRow->choices[static_cast<std::size_t>(choice)].action)
                return;
            auto list = controller.globalShortcuts();
            for (auto& binding : list)
                if (binding.id == id)
                    binding.action = *modelRow->choices[static_cast<std::size_t>(choice)].action;
            controller.setGlobalShortcuts(std::move(list));
        });
        connect(row, &ShortcutRow::recorderClicked, this, [this](const Uuid& id) {
            // A second click on the row being recorded cancels it; a click on another row starts
            // recording for that one.
            if (m_recorder->recordingBindingID() == id)
                m_recorder->stop();
            else
                m_recorder->start(id);
        });
        // Queued: the row goes away with its binding, so not while its own button is still clicking.
        connect(
            row, &ShortcutRow::removeRequested, this, [this](const Uuid& id) { m_recorder->removeBinding(id); },
            Qt::QueuedConnection);
        return row;
    });
    m_empty = makeStyledLabel("shortcutsEmpty",
                              "No global shortcuts configured. Add a shortcut to open Tavelin or switch presets from "
                              "any app.",
                              theme::TextStyle::callout, Tint::secondary, card);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(formRowPadding + 2, formRowPadding, formRowPadding + 2, 0);
    card->contentLayout()->addWidget(m_empty);
    m_add = new QPushButton("Add Global Shortcut…", card);
    m_add->setObjectName("addGlobalShortcut");
    m_add->setMenu(new QMenu(m_add));
    card->contentLayout()->addWidget(formRow({}, m_add, card));
    column->addStretch(1);

    FanController& controller = bridge.controller();
    // Feedback and the recording id are not read here, as they belong to the recorder; render()
    // adds them to the stored input.
    bridge.observeSection<ShortcutsPaneInput>(
        this, "shortcutsPane",
        [&controller] {
            ShortcutsPaneInput input;
            input.bindings = controller.globalShortcuts();
            input.registrationErrors = controller.shortcutRegistrationErrors();
            input.customPresets = controller.customPresets();
            input.hasChassisSensors = controller.hasChassisSensors();
            input.layoutChanges = controller.keyboardLayoutChanges();
            return input;
        },
        [this](const ShortcutsPaneInput& input) {
            m_input = input;
            render();
        });
}

GlobalShortcutsSettings::~GlobalShortcutsSettings()
{
    // The callback is cleared first so that nothing the recorder does while being destroyed can
    // reach render(). recordingChanged() then no longer runs either, so the filter is removed by
    // hand, and before the reset because eventFilter() dereferences m_recorder.
    m_recorder->setOnChange({});
    if (m_filtering)
        qApp->removeEventFilter(this);
    m_recorder.reset();
}

void GlobalShortcutsSettings::render()
{
    ShortcutsPaneInput input = m_input;
    // The recorder's callback can cause a render between two section updates, when m_input still
    // holds the earlier list, so the bindings are read afresh.
    input.bindings = m_bridge.controller().globalShortcuts();
    input.feedback = m_recorder->feedback();
    input.recording = m_recorder->recordingBindingID();
    const ShortcutsPaneModel model = shortcutsPaneModel(input, m_layout);
    // Compared with the previous model, which is replaced only after the menu is done. The empty
    // test fills the menu on the first render even if the choices equal the default model's.
    if (model.addChoices != m_model.addChoices || m_add->menu()->isEmpty()) {
        QMenu* menu = m_add->menu();
        menu->clear();
        for (std::size_t i = 0; i < model.addChoices.size(); ++i) {
            if (model.addChoices[i].separatorBefore)
                menu->addSeparator();
            QString title = qText(model.addChoices[i].title);
            // A single ampersand in an action's text marks a mnemonic and isn't drawn. "Quiet &
            // Cool" is passed as "Quiet && Cool" and shows as written.
            title.replace('&', "&&");
            // The captured index stays right because the menu is rebuilt whenever addChoices
            // changes.
            connect(menu->addAction(title), &QAction::triggered, this,
                    [this, i] { addShortcut(static_cast<int>(i)); });
        }
    }
    m_model = model;
    m_rows.sync(
        m_model.rows, [](const ShortcutRowModel& row) { return row.id; },
        [](ShortcutRow& widget, const ShortcutRowModel& row) { widget.render(row); });
    m_rowsHost->setVisible(!m_model.rows.empty());
    m_empty->setVisible(m_model.rows.empty());
    m_add->setEnabled(m_model.addEnabled);
}

void GlobalShortcutsSettings::addShortcut(int index)
{
    // Checked here too, since the method is public and can be called without the menu.
    if (index < 0 || index >= static_cast<int>(m_model.addChoices.size()) || !m_model.addEnabled)
        return;
    const auto& choice = m_model.addChoices[static_cast<std::size_t>(index)];
    FanController& controller = m_bridge.controller();
    auto list = controller.globalShortcuts();
    // Relies on the model: the chosen entry must have an action, and addPreferredKeys must run
    // parallel to addChoices, with one entry per choice.
    list.push_back(newShortcutBinding(list, *choice.action, m_model.addPreferredKeys[static_cast<std::size_t>(index)],
                                      Uuid::random()));
    controller.setGlobalShortcuts(std::move(list));
}

void GlobalShortcutsSettings::recordingChanged()
{
    const bool recording = m_recorder->isRecording();
    // m_filtering pairs each install with one removal, however often the recorder reports a change
    // during the same recording. The window is noted at the start because the filter sees events
    // for the whole application and must tell this window's apart.
    if (recording && !m_filtering) {
        m_recordingWindow = window();
        qApp->installEventFilter(this);
        m_filtering = true;
    } else if (!recording && m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
        m_recordingWindow = nullptr;
    }
}

bool GlobalShortcutsSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_recorder->isRecording())
        return false;
    switch (event->type()) {
    case QEvent::ApplicationDeactivate:
        m_recorder->stop();
        return false;
    case QEvent::WindowDeactivate:
        // Other widgets and windows receive this event as well; only the recording window losing
        // focus ends the recording. The event itself is passed on.
        if (watched == m_recordingWindow)
            m_recorder->stop();
        return false;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A filter on the application also sees the key event on its way through the native window
        // object, which is not a QWidget. That pass is let through, and the press is taken when it
        // reaches a widget of the recording window.
        if (!widget || widget->window() != m_recordingWindow)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // no window shortcut fires while recording: the press comes here
            return true;
        }
        const RecorderKeyPress press = recorderKeyPress(*static_cast<QKeyEvent*>(event));
        // The recorder's answer decides the delivery: true consumes the press, false lets it go on
        // to the focused widget.
        return m_recorder->keyDown(press.keyCode, press.modifiers, press.characters);
    }
    default:
        return false;
    }
}

void GlobalShortcutsSettings::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden pane that went on recording would keep taking the key presses of a window that no
    // longer shows it.
    m_recorder->stop();
}

} // namespace tavelin
