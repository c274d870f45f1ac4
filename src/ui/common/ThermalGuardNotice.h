#pragma once

#include "ui/common/NoticeModels.h"

#include <QWidget>

class QLabel;

namespace tavelin {

// Shown while the thermal guard holds fans: the pressure and whether the fans are confirmed back
// on the system's automatic control.
class ThermalGuardNotice final : public QWidget
{
    Q_OBJECT
public:
    explicit ThermalGuardNotice(QWidget* parent = nullptr);

    void render(const ThermalGuardNoticeModel& model);

private:
    QLabel* m_title;
    QLabel* m_message;
};

} // namespace tavelin
