#pragma once

#include <QWidget>

namespace tavelin {

// Shown for the whole run when this launch started in safe mode. Its buttons ask for the crash
// report window and for the saved fan profile to be put back.
class SafeModeNotice final : public QWidget
{
    Q_OBJECT
public:
    explicit SafeModeNotice(QWidget* parent = nullptr);

signals:
    void sendCrashReportRequested();
    void restoreSavedProfileRequested();
};

} // namespace tavelin
