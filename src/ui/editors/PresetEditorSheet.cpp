/*
 * Runs the preset editor as a loop around one draft. Widget signals dispatch actions to m_draft,
 * its change callback calls render(), and render() builds m_model from the draft and the live
 * flags and writes it to the widgets. showEditor() keeps the embedded mode editor matched to the
 * fan shown and routes its edits back into the same draft. save() passes the draft's state on and
 * closes the sheet, so until then edits stay in the draft.
 */
#include "ui/editors/PresetEditorSheet.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "ui/common/CardBackground.h"
#include "ui/common/CheckBox.h"
#include "ui/common/DraftBinding.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// The two live facts the sheet follows while it is open. A new preset has no `existing`, so it
// never counts as active; the && also guards the dereference.
PresetEditorLive readLive(const FanController& controller, const std::optional<Preset>& existing)
{
    return {controller.canApplyCustomPreset(), existing && controller.isActive(*existing)};
}

// One segment of a segmented choice: the chosen one filled with the highlight, the others framed.
// Colours are resolved while painting, so a light ↔ dark switch needs nothing more.
class Segment final : public QPushButton
{
public:
    Segment(const QString& title, QWidget* parent)
        : QPushButton(title, parent)
    {
        setCheckable(true);
        // In a dialog a focused auto-default button takes Return, which must stay with the sheet's
        // default button.
        setAutoDefault(false);
        setFont(theme::font(theme::TextStyle::caption));
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        // Leaves 10 px on each side of the title and 4 px above and below it.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside
        // the widget instead of clipping its outer half.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(pal.color(QPalette::Mid), 1));
        painter.setBrush(isChecked() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
        painter.drawRoundedRect(box, 5, 5);
        if (hasFocus()) {
            painter.setPen(QPen(pal.color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
        }
        painter.setPen(isChecked() ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText));
        // makeSegments() doubles each "&" in a title; this flag draws "&&" as a single "&".
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
};

// A segmented choice in the small control size, one segment chosen. Each segment is named `prefix`
// + its index; a click reports the index through the group. Titles are plain text.
QWidget* makeSegments(const QString& prefix, const QStringList& titles, QButtonGroup* group, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(prefix);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // An exclusive group unchecks the other segments by itself and ignores a click that would
    // uncheck the chosen one.
    group->setExclusive(true);
    for (int i = 0; i < titles.size(); ++i) {
        // Button text treats "&" as a shortcut mark. A fan called "A&B" is stored as "A&&B" and
        // painted as "A&B".
        auto* segment = new Segment(QString(titles[i]).replace(QLatin1Char('&'), QStringLiteral("&&")), row);
        segment->setObjectName(prefix + QString::number(i));
        // The id is the title's position, and the click handlers and checkSegment() depend on
        // that.
        group->addButton(segment, i);
        layout->addWidget(segment);
    }
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return row;
}

// Shows the rendered choice in the group. setChecked() does not emit idClicked, so this never
// dispatches an action. An index without a button, as with an empty fan list, is ignored.
void checkSegment(QButtonGroup* group, int index)
{
    if (QAbstractButton* button = group->button(index); button && !button->isChecked())
        button->setChecked(true);
}

} // namespace

// Member order matters: the draft's opening state is computed from m_fans, m_existing and
// m_controller, so the class declares these before m_draft. The body creates and connects the
// widgets and leaves everything that depends on the draft to render().
PresetEditorSheet::PresetEditorSheet(ControllerBridge& bridge, const PresetEditorRequest& request, QWidget* parent)
    : Sheet(parent)
    , m_bridge(bridge)
    , m_controller(bridge.controller())
    , m_fans(m_controller.liveFans())
    , m_existing(request.existing)
    , m_draft(
          [this] {
              PresetEditorState state =
                  openPresetEditor(m_fans, m_existing, m_controller.modes(), m_controller.defaultSensorID());
              // The popover visibility is read once, as the sheet first shows.
              state.showInMenu = presetShownInMenu(m_existing, m_controller.popoverConfig());
              return state;
          }(),
          [](PresetEditorState state, const PresetEditorAction& action) { return reduce(std::move(state), action); },
          readLive(m_controller, m_existing))
    , m_scopeGroup(new QButtonGroup(this))
    , m_name(new QLineEdit(this))
    , m_noFans(new InsetSurface(12, 10, this))
    , m_fanRow(new QWidget(this))
    , m_fanGroup(new QButtonGroup(this))
    , m_editorSlot(new QWidget(this))
    , m_showInMenu(new CheckBox(presetEditorText::showInMenu, this))
    , m_delete(new QPushButton(presetEditorText::remove, this))
    , m_save(new QPushButton(presetEditorText::save, this))
    , m_apply(new QPushButton(this))
{
    setObjectName(QStringLiteral("presetEditorSheet"));
    setFixedWidth(640);
    setMinimumHeight(420);
    setMaximumHeight(680);
    resize(640, 580);

    SheetChrome chrome;
    chrome.symbol = QStringLiteral("slider.horizontal.3");
    chrome.title = m_existing ? presetEditorText::editTitle : presetEditorText::newTitle;
    m_frame = makeFrame(chrome);
    QHBoxLayout* header = m_frame.header;
    // The order of the titles fixes the ids: 0 is all fans, 1 is per fan. The click handler below
    // and render() both use these numbers.
    m_scope = makeSegments(QStringLiteral("fanScope"), {presetEditorText::allFans, presetEditorText::perFan},
                           m_scopeGroup, this);
    m_scope->setAccessibleName(presetEditorText::scopeTitle);
    header->addWidget(m_scope);

    QVBoxLayout* stack = m_frame.body;
    m_name->setObjectName(QStringLiteral("presetName"));
    m_name->setPlaceholderText(presetEditorText::namePlaceholder);
    m_name->setText(qText(m_draft.state().name));
    stack->addWidget(m_name);

    m_noFans->setObjectName(QStringLiteral("noFans"));
    auto* noFansText =
        makeStyledLabel("noFansText", presetEditorText::noFans, theme::TextStyle::callout, Tint::secondary, m_noFans);
    noFansText->setWordWrap(true);
    // The class holds this as a plain QWidget; the cast holds because the initializer list creates
    // an InsetSurface.
    static_cast<InsetSurface*>(m_noFans)->contentLayout()->addWidget(noFansText);
    stack->addWidget(m_noFans);

    auto* fanRow = new QHBoxLayout(m_fanRow);
    fanRow->setContentsMargins(0, 0, 0, 0);
    fanRow->setSpacing(8);
    QStringList fanNames;
    // The names follow the order of m_fans, so a picker id is also an index into m_fans.
    for (const Fan& fan : m_fans)
        fanNames << qText(fan.name);
    QWidget* fanPicker = makeSegments(QStringLiteral("fanPicker"), fanNames, m_fanGroup, m_fanRow);
    fanPicker->setAccessibleName(presetEditorText::fanTitle);
    fanRow->addWidget(fanPicker);
    auto* copy = new QPushButton(presetEditorText::copyShared, m_fanRow);
    copy->setObjectName(QStringLiteral("copySharedDraft"));
    copy->setFont(theme::font(theme::TextStyle::caption));
    copy->setToolTip(presetEditorText::copySharedHelp);
    fanRow->addWidget(copy);
    fanRow->addStretch(1);
    stack->addWidget(m_fanRow);

    // A permanent slot in the body: showEditor() can replace the editor inside it without touching
    // the widgets around it.
    auto* slot = new QVBoxLayout(m_editorSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_editorSlot);

    m_showInMenu->setObjectName(QStringLiteral("showInMenu"));
    m_showInMenu->setFont(theme::font(theme::TextStyle::callout));
    stack->addWidget(m_showInMenu);
    // Takes up spare height, so the controls stay together at the top.
    stack->addStretch(1);

    m_delete->setObjectName(QStringLiteral("presetDelete"));
    styleDestructive(m_delete);
    m_delete->setVisible(m_existing.has_value());
    m_frame.addLeading(m_delete);
    m_save->setObjectName(QStringLiteral("presetSave"));
    m_apply->setObjectName(QStringLiteral("presetApply"));
    m_frame.addTrailing(m_save);
    m_frame.addTrailing(m_apply);
    setDefaultButton(m_save);
    m_save->setFocus(); // opens on the button Return clicks, not on the first control

    using namespace presetEditorAction;
    // The choice, name and checkbox handlers use idClicked, textEdited and clicked, which
    // setChecked() and setText() do not emit. render() can therefore write to these widgets
    // without dispatching again. Here id 0 sends SetSameForAll{true} and id 1 sends
    // SetSameForAll{false}.
    connect(m_scopeGroup, &QButtonGroup::idClicked, this, [this](int id) { m_draft.dispatch(SetSameForAll{id == 0}); });
    connect(m_fanGroup, &QButtonGroup::idClicked, this, [this](int id) { m_draft.dispatch(SelectFan{id}); });
    connect(copy, &QPushButton::clicked, this, [this] { m_draft.dispatch(CopySharedToAll{}); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_draft.dispatch(SetName{text.toStdString()}); });
    connect(m_showInMenu, &QCheckBox::clicked, this, [this](bool on) { m_draft.dispatch(SetShowInMenu{on}); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_apply, &QPushButton::clicked, this, [this] { save(true); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // No confirmation; the controller deletes only the user's own presets.
        if (m_existing)
            m_controller.deletePreset(*m_existing);
        accept();
    });
    m_draft.onChange([this] { render(); });
    // Feeds the flags of readLive() to the draft. The lambda carries its own copy of the existing
    // preset, so it reads nothing from the sheet.
    observeLive<PresetEditorState, PresetEditorAction, PresetEditorLive>(
        bridge, this, m_draft,
        [existing = m_existing](const FanController& controller) { return readLive(controller, existing); });
    // Fills the widgets for the first time and, if there are fans, creates the first mode editor.
    render();
}

// m_model is assigned before anything else because showEditor() reads it, and save() later checks
// its enabled flags.
void PresetEditorSheet::render()
{
    const PresetEditorState& state = m_draft.state();
    m_model = makePresetEditor(m_fans, m_existing, state, m_draft.live());
    m_scope->setVisible(m_model.showsScope);
    checkSegment(m_scopeGroup, m_model.perFanScope ? 1 : 0);
    // setText() moves the cursor to the end, so a field that already shows the name is left alone;
    // otherwise typing in the middle of a name would lose its place.
    if (m_name->text() != qText(m_model.name))
        m_name->setText(qText(m_model.name));
    m_noFans->setVisible(m_model.showsNoFans);
    m_fanRow->setVisible(m_model.perFanScope);
    checkSegment(m_fanGroup, m_model.selectedFan);
    showEditor();
    if (m_showInMenu->isChecked() != m_model.showInMenu)
        m_showInMenu->setChecked(m_model.showInMenu);

    m_frame.setStatus(m_model.problem ? std::optional<QString>(qText(*m_model.problem)) : std::nullopt);
    m_save->setEnabled(m_model.saveEnabled);
    // "&" would underline the next letter.
    const QString applyTitle = qText(m_model.applyTitle);
    m_apply->setText(QString(applyTitle).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The style's own margin leaves the longer title touching the frame.
    m_apply->setMinimumWidth(m_apply->fontMetrics().horizontalAdvance(applyTitle) + 24);
    m_apply->setEnabled(m_model.applyEnabled);
}

// With an unchanged key the editor is only given the new draft, which keeps the widget and its
// view state. A changed key replaces the widget.
void PresetEditorSheet::showEditor()
{
    // -2 means no editor, -1 the shared mode, 0 and up a fan. Picking the second fan gives 1;
    // going back to all fans gives -1, so the editor is rebuilt.
    const int key = m_model.showsNoFans ? -2 : m_model.perFanScope ? m_model.selectedFan : -1;
    if (key == m_editorKey) {
        if (m_editor.render)
            m_editor.render(m_model.editorDraft);
        return;
    }
    // Another fan (or the shared mode) gets a fresh editor, so nothing of the last one's view state
    // carries over.
    m_editorKey = key;
    // On the first call this is null and the delete does nothing. m_editor is cleared right after
    // it because its render function still points at the deleted widget.
    delete m_editor.widget;
    m_editor = {};
    if (key == -2)
        return;
    // The key is captured by value, so an editor keeps writing to the fan it was made for. A
    // negative key can only be -1 here, since -2 has already returned.
    auto write = [this, key](const ModeDraftEdit& edit) {
        if (key < 0)
            m_draft.dispatch(presetEditorAction::EditShared{edit});
        else
            m_draft.dispatch(presetEditorAction::EditFan{key, edit});
    };
    m_editor = makePresetFanEditor(m_bridge, m_model.editorFan, m_model.editorDraft, write, m_editorSlot);
    // Return stays with "Save", whatever button of the new editor has the focus.
    for (QPushButton* button : m_editor.widget->findChildren<QPushButton*>())
        button->setAutoDefault(false);
    m_editorSlot->layout()->addWidget(m_editor.widget);
}

// This method is public as well as wired to both buttons, so it checks the flag itself:
// applyEnabled for apply, saveEnabled otherwise.
void PresetEditorSheet::save(bool apply)
{
    if (!(apply ? m_model.applyEnabled : m_model.saveEnabled))
        return;
    savePresetEditor(m_controller, m_fans, m_existing, m_draft.state(), apply);
    accept();
}

} // namespace tavelin
