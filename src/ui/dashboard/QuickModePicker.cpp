/*
 * Lays out a badge beside a segmented control and keeps both in step with a model. A click on a
 * segment is only passed on as chosen(), without touching the stored model. What is shown is set
 * in apply(), which the constructor runs once and render() runs again for a model that differs
 * from the last.
 */
#include "ui/dashboard/QuickModePicker.h"

#include "ui/common/CapsuleButton.h"
#include "ui/common/SegmentedControl.h"
#include "ui/style/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>

namespace tavelin {

QuickModePicker::QuickModePicker(QWidget* parent)
    : QWidget(parent)
    , m_mixed(new CapsuleButton(this))
    , m_segments(new SegmentedControl(QStringLiteral("quickMode"), this))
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

    QStringList titles;
    // Titles go in by the order of allQuickModes, so a segment's index is also the index of its
    // mode there; chosen() and apply() both count on it.
    for (const QuickMode mode : allQuickModes)
        titles << qText(rawValue(mode));
    m_segments->setSegments(titles);
    m_segments->setTextStyle(theme::TextStyle::caption);
    for (int i = 0; i < m_segments->count(); ++i)
        m_segments->segment(i)->setToolTip(dashboardText::quickModeHelp);
    row->addWidget(m_segments);
    connect(m_segments, &SegmentedControl::chosen, this, [this](int index) {
        // The controller decides; until it answers, the selection shows what it last said.
        emit chosen(allQuickModes[static_cast<std::size_t>(index)]);
    });
    // Needed because render() skips a model equal to m_model: a first model with default values
    // would otherwise never reach the widgets.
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
    // Stays empty when the model selects none of the modes, and setSelected() is then given no
    // index.
    std::optional<int> selected;
    for (std::size_t i = 0; i < allQuickModes.size(); ++i)
        if (model.selected == allQuickModes[i])
            selected = static_cast<int>(i);
    m_segments->setSelected(selected);
}

} // namespace tavelin
