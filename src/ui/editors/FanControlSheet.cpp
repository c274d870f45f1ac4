#include "ui/editors/FanControlSheet.h"

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "ui/common/DraftBinding.h"
#include "ui/common/SegmentedControl.h"
#include "ui/editors/FanModeEditor.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace tavelin {

namespace {

FanControlSheetLive readLive(const FanController& controller)
{
    FanControlSheetLive live;
    live.editor.liveFans = controller.liveFans();
    live.editor.liveSensors = controller.liveSensors();
    live.editor.unit = controller.unit();
    live.editor.hasChassisSensors = controller.hasChassisSensors();
    live.helperConnected = std::holds_alternative<HelperStateConnected>(controller.helperState());
    return live;
}

} // namespace

FanControlSheet::FanControlSheet(ControllerBridge& bridge, const Fan& fan, QWidget* parent)
    : Sheet(parent)
    , m_controller(bridge.controller())
    , m_fan(fan)
    , m_draft(FanControlSheetState {openingDraft(fan, m_controller.modes(), m_controller.defaultSensorID()), false},
              [](FanControlSheetState state, const FanControlSheetAction& action) { return reduce(std::move(state), action); })
    , m_title(makeStyledLabel("sheetTitle", {}, theme::TextStyle::title3, Tint::primary, this, QFont::DemiBold))
    , m_subtitle(makeStyledLabel("sheetSubtitle", {}, theme::TextStyle::caption, Tint::secondary, this))
    , m_applyTo(new SegmentedControl(QStringLiteral("applyTo"), this))
    , m_editor(new FanModeEditor(this))
    , m_status(new QWidget(this))
    , m_problemSymbol(makeSymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), Tint::orange, 13, m_status))
    , m_helperSymbol(makeSymbolLabel(QStringLiteral("exclamationmark.shield"), Tint::orange, 13, m_status))
    , m_statusText(makeStyledLabel("sheetStatus", {}, theme::TextStyle::caption, Tint::orange, m_status))
    , m_cancel(new QPushButton(fanControlText::cancel, this))
    , m_apply(new QPushButton(this))
{
    setObjectName(QStringLiteral("fanControlSheet"));
    setFixedWidth(640);
    setMinimumHeight(380);
    setMaximumHeight(660);
    resize(640, 560);
    const SheetFrame frame = makeFrame(10, 6);
    QHBoxLayout* header = frame.header;
    header->addWidget(makeSymbolLabel(QStringLiteral("fan.fill"), Tint::accent, 20, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_applyTo->setTextStyle(theme::TextStyle::caption);
    m_applyTo->setAccessibleName(QStringLiteral("Apply to"));
    m_applyTo->setSegments({qText(fan.name), fanControlText::allFansSegment});
    header->addWidget(m_applyTo);
    frame.body->addWidget(m_editor);

    QHBoxLayout* footer = frame.footer;
    layOutStatus(m_status, {m_problemSymbol, m_helperSymbol}, m_statusText);
    m_statusText->setMaximumWidth(360);
    footer->addWidget(m_status, 1);
    footer->addStretch(0);
    m_cancel->setObjectName(QStringLiteral("sheetCancel"));
    m_apply->setObjectName(QStringLiteral("sheetApply"));
    footer->addWidget(m_cancel);
    footer->addWidget(m_apply);
    setDefaultButton(m_apply);
    m_apply->setFocus(); // opens on the button Return clicks, not on the first control

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { apply(); });
    connect(m_applyTo, &SegmentedControl::chosen, this,
            [this](int index) { m_draft.dispatch(SetApplyToAll {index == 1}); });
    m_editor->onEdit([this](const ModeDraftEdit& edit) { m_draft.dispatch(edit); });
    m_draft.onChange([this] { render(); });
    observeLive<FanControlSheetState, FanControlSheetAction, FanControlSheetLive>(bridge, this, m_draft, readLive);
    render();
}

void FanControlSheet::render()
{
    const FanControlSheetState& state = m_draft.state();
    const FanControlSheetLive& live = m_draft.live();
    m_model = makeFanControlSheet(m_fan, state, live);
    setTextIfChanged(m_title, qText(m_model.title));
    setTextIfChanged(m_subtitle, qText(m_model.subtitle));
    m_applyTo->setVisible(m_model.showsApplyTo);
    m_applyTo->setSegmentTitle(0, qText(m_model.fanSegment));
    m_applyTo->setSelected(state.applyToAll ? 1 : 0);
    m_status->setVisible(m_model.status.has_value());
    if (m_model.status) {
        setTextIfChanged(m_statusText, qText(m_model.status->text));
        m_statusText->setToolTip(qText(m_model.status->text).toHtmlEscaped());
        m_problemSymbol->setVisible(m_model.status->symbol == "exclamationmark.triangle.fill");
        m_helperSymbol->setVisible(m_model.status->symbol != "exclamationmark.triangle.fill");
    }
    m_apply->setText(qText(m_model.applyTitle));
    m_apply->setEnabled(m_model.applyEnabled);
    m_editor->render(makeFanModeEditor(state.draft, m_model.editorFan, live.editor));
}

void FanControlSheet::apply()
{
    if (!m_model.applyEnabled)
        return;
    m_controller.setModes(fanControlTargets(m_fan, m_draft.state(), m_controller.liveFans()), true, false);
    accept();
}

} // namespace tavelin
