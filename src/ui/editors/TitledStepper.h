#pragma once

#include <functional>

#include <QDoubleSpinBox>

namespace tavelin {

// A stepper whose field shows a title made from its value ("65°C", "40%", "Aims for 75°C")
// instead of an editable number: only the arrows (and the arrow keys) change the value, by the
// single step within the range. valueChanged reports the user's steps; a host setting the value
// blocks signals.
class TitledStepper final : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit TitledStepper(std::function<QString(double)> title, QWidget* parent = nullptr);

    void setTitle(std::function<QString(double)> title);
    // Range, then value, without reporting them; the title is refreshed even when neither changed.
    void showValue(double value, double minimum, double maximum);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;

private:
    std::function<QString(double)> m_title;
};

} // namespace tavelin
