/*
 * A spin box that displays a title computed from its value instead of the number. Text is only
 * ever produced from the value, never parsed back.
 */
#include "ui/editors/TitledStepper.h"

#include <cmath>

#include <QLineEdit>
#include <QSignalBlocker>

namespace tavelin {

TitledStepper::TitledStepper(std::function<QString(double)> title, QWidget* parent)
    : QDoubleSpinBox(parent)
    , m_title(std::move(title))
{
    setDecimals(3);
    setKeyboardTracking(false);
    setFocusPolicy(Qt::TabFocus);
    // Typing is not offered: a title is no number.
    lineEdit()->setReadOnly(true);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

void TitledStepper::setTitle(std::function<QString(double)> title)
{
    m_title = std::move(title);
    lineEdit()->setText(textFromValue(value()));
    updateGeometry();
}

void TitledStepper::showValue(double value, double minimum, double maximum)
{
    if (!std::isfinite(value) || !std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    // Showing a value must not be reported as a user's change, and setRange() alone can alter the
    // value.
    const QSignalBlocker blocker(this);
    // The range goes first, or setValue() would clamp to the old limits.
    setRange(minimum, maximum);
    setValue(value);
    lineEdit()->setText(textFromValue(this->value()));
}

QString TitledStepper::textFromValue(double value) const
{
    return m_title ? m_title(value) : QString::number(value);
}

double TitledStepper::valueFromText(const QString&) const
{
    // Returning the current value keeps the spin box from changing it when it interprets the
    // title.
    return value();
}

QValidator::State TitledStepper::validate(QString&, int&) const
{
    return QValidator::Acceptable;
}

} // namespace tavelin
