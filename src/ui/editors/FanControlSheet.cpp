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
    , m_draft(FanControlSheetState{openingDraft(fan, m_controller.modes(), m_controller.defaultSensorID()), false},
              [](FanControlSheetState state, const FanControlSheetAction& action) {
                  return reduce(std::move(state), action);
              })
    , m_applyTo(new SegmentedControl(QStringLiteral("applyTo"), this))
    , m_editor(new FanModeEditor(this))
    , m_apply(new QPushButton(this))
{
    setObjectName(QStringLiteral("fanControlSheet"));
    setFixedWidth(640);
    setMinimumHeight(380);
    setMaximumHeight(660);
    resize(640, 560);
    SheetChrome chrome;
    chrome.symbol = QStringLiteral("fan.fill");
    chrome.symbolTint = Tint::accent;
    chrome.symbolSize = 20;
    chrome.subtitle = true;
    chrome.statusSymbols = {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("exclamationmark.shield")};
    chrome.bodySpacing = 6;
    m_frame = makeFrame(chrome);
    m_applyTo->setTextStyle(theme::TextStyle::caption);
    m_applyTo->setAccessibleName(QStringLiteral("Apply to"));
    m_applyTo->setSegments({qText(fan.name), fanControlText::allFansSegment});
    m_frame.header->addWidget(m_applyTo);
    m_frame.body->addWidget(m_editor);

    m_frame.statusText->setMaximumWidth(360);
    m_apply->setObjectName(QStringLiteral("sheetApply"));
    m_frame.addTrailing(m_apply);
    setDefaultButton(m_apply);
    m_apply->setFocus(); // opens on the button Return clicks, not on the first control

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
    setTextIfChanged(m_frame.title, qText(m_model.title));
    setTextIfChanged(m_frame.subtitle, qText(m_model.subtitle));
    m_applyTo->setVisible(m_model.showsApplyTo);
    m_applyTo->setSegmentTitle(0, qText(m_model.fanSegment));
    m_applyTo->setSelected(state.applyToAll ? 1 : 0);
    if (m_model.status)
        m_frame.setStatus(qText(m_model.status->text),
                          m_model.status->symbol == "exclamationmark.triangle.fill" ? 0 : 1);
    else
        m_frame.setStatus(std::nullopt);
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
