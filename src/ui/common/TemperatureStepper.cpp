/*
 * Shows a temperature and turns arrow clicks and the Up/Down keys into requests for a new one.
 * Both inputs go through step(), which works from the value and range last given to render() and
 * emits stepped() without storing the result. Until the host renders again, repeated steps
 * therefore ask for the same value.
 */
#include "ui/common/TemperatureStepper.h"

#include "ui/style/Theme.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tavelin {

TemperatureStepper::TemperatureStepper(const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , m_title(makeStyledLabel("stepperValue", {}, theme::TextStyle::body, Tint::primary, this))
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    setObjectName(objectName);
    setFocusPolicy(Qt::TabFocus);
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
        // Keyboard focus stays on the stepper itself, whose keyPressEvent() handles the arrow
        // keys.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        arrows->addWidget(button);
    }
    m_up->setObjectName(QStringLiteral("stepUp"));
    m_down->setObjectName(QStringLiteral("stepDown"));
    row->addLayout(arrows);
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

double TemperatureStepper::steppedValue(double celsius, int direction, double low, double high)
{
    // std::clamp needs ordered bounds, so a high below low is raised to low. With 40…100, a step
    // up from 99.5 gives 100, not 100.5.
    return std::clamp(celsius + direction, low, std::max(low, high));
}

void TemperatureStepper::render(double celsius, TemperatureUnit unit, double low, double high)
{
    m_value = celsius;
    m_low = low;
    m_high = high;
    setTextIfChanged(m_title, QString::fromStdString(format(unit, celsius)));
    setAccessibleName(m_title->text());
    // A value above the range disables only the up button, so 110 in 40…100 can still step down,
    // to 100.
    m_up->setEnabled(!(celsius >= high));
    m_down->setEnabled(!(celsius <= low));
}

void TemperatureStepper::step(int direction)
{
    const double next = steppedValue(m_value, direction, m_low, m_high);
    // The keys arrive here even when a button is disabled; at a bound the clamped value equals the
    // current one and nothing is emitted.
    if (std::isfinite(next) && next != m_value)
        emit stepped(next);
}

void TemperatureStepper::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        step(1);
    else if (event->key() == Qt::Key_Down)
        step(-1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace tavelin
