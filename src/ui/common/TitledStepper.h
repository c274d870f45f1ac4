#pragma once

#include "app/model/TemperatureUnit.h"
#include "ui/style/Theme.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace tavelin {

// A value shown as a title ("122°F", "40%", "Aims for 75°C") with a stepper beside it: each click
// (or Up/Down while focused) moves it by one step, kept within low…high. A click only asks
// (stepped()); the value and title shown are what the host last rendered. A value the host renders
// outside the range is shown as it is; the first step brings it inside. Temperatures step 1 °C in
// storage whatever the unit shown.
class TitledStepper final : public QWidget
{
    Q_OBJECT
public:
    explicit TitledStepper(const QString& objectName, double stepSize = 1, QWidget* parent = nullptr);

    void render(double value, const QString& title, double low, double high);
    // A temperature in °C, titled in the unit shown.
    void render(double celsius, TemperatureUnit unit, double low, double high);
    void setTextStyle(theme::TextStyle style);
    QLabel* title() const { return m_title; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

    // One step from `value` in `direction` (+1 or −1), kept within low…high.
    static double steppedValue(double value, int direction, double step, double low, double high);

signals:
    void stepped(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void step(int direction);

    QLabel* m_title;
    QToolButton* m_up;
    QToolButton* m_down;
    double m_step;
    double m_value = 0;
    double m_low = 0;
    double m_high = 0;
};

} // namespace tavelin
