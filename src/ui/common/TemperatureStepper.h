#pragma once

#include "app/model/TemperatureUnit.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace tavelin {

// A temperature with a stepper beside it: the value titled in the unit shown ("122°F"), each click
// (or Up/Down while focused) one degree Celsius in storage whatever the unit, kept within low…high
// (°C). A click only asks (stepped()); the value shown is what the host last rendered. A value the
// host renders outside the range is shown as it is; the first step brings it inside.
class TemperatureStepper final : public QWidget
{
    Q_OBJECT
public:
    explicit TemperatureStepper(const QString& objectName, QWidget* parent = nullptr);

    void render(double celsius, TemperatureUnit unit, double low, double high);
    QLabel* title() const { return m_title; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

    // One step from `celsius` (+1 or −1 °C), kept within low…high.
    static double steppedValue(double celsius, int direction, double low, double high);

signals:
    void stepped(double celsius);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void step(int direction);

    QLabel* m_title;
    QToolButton* m_up;
    QToolButton* m_down;
    double m_value = 0;
    double m_low = 0;
    double m_high = 0;
};

} // namespace tavelin
