#include "ui/dashboard/QuickModePicker.h"

#include "ui/common/CapsuleButton.h"
#include "ui/style/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace tavelin {

QuickModePicker::QuickModePicker(QWidget* parent)
    : QWidget(parent)
    , m_mixed(new CapsuleButton(this))
    , m_segments(new QButtonGroup(this))
{
    setObjectName("quickModePicker");
    setToolTip(dashboardText::quickModeHelp);
    setAccessibleName(dashboardText::quickModeHelp);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    m_mixed->setObjectName("quickModeMixed");
    m_mixed->setText(dashboardText::mixed);
    CapsuleButton::Look look;
    look.tint = Tint::primary;
    look.textTint = Tint::secondary;
    look.fillOpacity = 0.10 * 0.60;
    look.textStyle = theme::TextStyle::caption2;
    look.weight = QFont::DemiBold;
    look.horizontalPadding = 6;
    look.verticalPadding = 2;
    m_mixed->setLook(look);
    m_mixed->setFocusPolicy(Qt::NoFocus);
    m_mixed->setVisible(false);
    row->addWidget(m_mixed);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_segments->setExclusive(true);
    for (const QuickMode mode : allQuickModes) {
        const QString title = qText(rawValue(mode));
        auto* segment = new QToolButton(this);
        segment->setObjectName("quickMode" + title);
        segment->setText(title);
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        segment->setToolTip(dashboardText::quickModeHelp);
        m_segments->addButton(segment, static_cast<int>(mode));
        segments->addWidget(segment);
    }
    row->addLayout(segments);
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) {
        // The controller decides; until it answers, the selection shows what it last said.
        apply(m_model);
        emit chosen(static_cast<QuickMode>(id));
    });
    apply(m_model);
}

void QuickModePicker::render(const QuickModePickerModel& model)
{
    if (model != m_model)
        apply(model);
}

void QuickModePicker::apply(const QuickModePickerModel& model)
{
    m_model = model;
    m_mixed->setVisible(model.showMixed);
    setEnabled(model.enabled);
    // An exclusive group cannot show "nothing selected"; lift exclusivity to clear it.
    m_segments->setExclusive(false);
    for (QAbstractButton* button : m_segments->buttons())
        button->setChecked(model.selected && m_segments->id(button) == static_cast<int>(*model.selected));
    m_segments->setExclusive(true);
}

} // namespace tavelin
