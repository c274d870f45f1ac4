#pragma once

#include "ui/common/CardBackground.h"
#include "ui/dashboard/FanCardModel.h"

#include <QPixmap>

class QLabel;
class QPushButton;

namespace tavelin {

class CapsuleButton;
class HistorySparkline;
class ManualSpeedSlider;
class RPMRangeBar;
class SpinningFan;

// The ring around the spinning fan: the speed as an arc from twelve o'clock, in the accent colour
// while the user or a rule drives the fan.
class FanGauge final : public QWidget
{
    Q_OBJECT
public:
    explicit FanGauge(QWidget* parent = nullptr);

    void render(const FanCardModel& model);
    SpinningFan* icon() const { return m_icon; }
    double fraction() const { return m_fraction; }
    // Whether the arc is drawn (only above 0.5 % of the maximum).
    bool drawsArc() const { return m_fraction > 0.005; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColour();

    SpinningFan* m_icon;
    double m_fraction = 0;
    bool m_active = false;
    double m_rpm = 0;
    // The track ring as last stroked, and its colour.
    QPixmap m_track;
    QRgb m_trackColour = 0;
};

// One live fan's card, keyed by the fan's id ("fanCard-<id>"): gauge, name, mode badge, speed,
// percent of maximum, "Control…", who drives the fan, then the fixed-speed slider or the
// sparkline, the range bar and, for a forced fan on automatic, a warning.
class FanCard final : public CardBackground
{
    Q_OBJECT
public:
    explicit FanCard(FanId fanID, QWidget* parent = nullptr);

    void render(const FanCardModel& model);
    FanId fanID() const { return m_fanID; }
    // The fan's recent speeds; the binding makes it (it reads the controller).
    void setSparkline(HistorySparkline* sparkline);
    HistorySparkline* sparkline() const { return m_sparkline; }
    ManualSpeedSlider* slider() const { return m_slider; }
    FanGauge* gauge() const { return m_gauge; }
    const FanCardModel& model() const { return m_model; }
    // "Control…" is enabled only once a host opens something for editRequested.
    void setEditable(bool editable);

signals:
    void editRequested();
    void speedCommitted(double rpm);

private:
    FanId m_fanID;
    FanGauge* m_gauge;
    QLabel* m_name;
    CapsuleButton* m_badge;
    QLabel* m_speed;
    QLabel* m_rpmUnit;
    QLabel* m_percent;
    QPushButton* m_control;
    QLabel* m_status;
    ManualSpeedSlider* m_slider;
    HistorySparkline* m_sparkline = nullptr;
    RPMRangeBar* m_rangeBar;
    QWidget* m_forcedWarning;
    FanCardModel m_model;
};

} // namespace tavelin
