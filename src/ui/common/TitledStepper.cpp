/*
 * Shows a host-supplied title with two arrows that ask for the value one step up or down. render()
 * stores the value and range, and step() computes the next value from them for clicks and keys
 * alike, emitting stepped() but leaving the stored value alone. The host has to call render() with
 * the accepted value before a further step can go beyond it.
 */
#include "ui/common/TitledStepper.h"

#include "ui/style/Theme.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tavelin {

TitledStepper::TitledStepper(const QString& objectName, double stepSize, QWidget* parent)
    : QWidget(parent)
    , m_title(makeStyledLabel("stepperValue", {}, theme::TextStyle::body, Tint::primary, this))
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
    , m_step(stepSize)
{
    setObjectName(objectName);
    setFocusPolicy(Qt::TabFocus);
    // A minimum, not a fixed width: short values keep the arrows in place, while a longer title
    // still widens the label.
    m_title->setMinimumWidth(QFontMetrics(m_title->font()).horizontalAdvance(QStringLiteral("000°F")));
    m_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_title);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (QToolButton* button : {m_up, m_down}) {
        button->setArrowType(button == m_up ? Qt::UpArrow : Qt::DownArrow);
        button->setFixedSize(18, 11);
        button->setFocusPolicy(Qt::NoFocus);
        // A held arrow repeats clicked, and each repeat steps from the value rendered by then.
        button->setAutoRepeat(true);
        arrows->addWidget(button);
    }
    m_up->setObjectName(QStringLiteral("stepUp"));
    m_down->setObjectName(QStringLiteral("stepDown"));
    row->addLayout(arrows);
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

double TitledStepper::steppedValue(double value, int direction, double step, double low, double high)
{
    // With a step of 5 and a range of 0…100, going up from 98 gives 103, clamped to 100. The inner
    // max keeps the bounds ordered for std::clamp if high is below low.
    return std::clamp(value + direction * step, low, std::max(low, high));
}

void TitledStepper::render(double value, const QString& title, double low, double high)
{
    m_value = value;
    m_low = low;
    m_high = high;
    setTextIfChanged(m_title, title);
    setAccessibleName(title);
    // Written as negations, so a NaN value leaves both arrows enabled; step() then drops the
    // non-finite result.
    m_up->setEnabled(!(value >= high));
    m_down->setEnabled(!(value <= low));
}

void TitledStepper::render(double celsius, TemperatureUnit unit, double low, double high)
{
    render(celsius, QString::fromStdString(format(unit, celsius)), low, high);
}

void TitledStepper::setTextStyle(theme::TextStyle style)
{
    m_title->setFont(theme::font(style));
    // The minimum width was measured in the old font and has to be taken again.
    m_title->setMinimumWidth(QFontMetrics(m_title->font()).horizontalAdvance(QStringLiteral("000°F")));
}

void TitledStepper::step(int direction)
{
    const double next = steppedValue(m_value, direction, m_step, m_low, m_high);
    if (std::isfinite(next) && next != m_value)
        emit stepped(next);
}

void TitledStepper::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        step(1);
    else if (event->key() == Qt::Key_Down)
        step(-1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace tavelin
