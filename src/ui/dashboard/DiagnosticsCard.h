#pragma once

#include "ui/common/KeyedWidgets.h"
#include "ui/dashboard/DiagnosticsModel.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavelin {

class BusySpinner;
class CapsuleButton;
class DiagnosticsItemView;
class ShutdownEventView;

// The hardware health checks with their severities, then the recent shutdown causes as far as the
// user asked for them ("Check Logs", later "Refresh", which leave through refreshRequested). Item
// and event rows are kept by id. Embedded, the host frames it (the sensors pane's popover);
// otherwise it draws its own card. Health details and summaries are plain text.
class DiagnosticsCard final : public QWidget
{
    Q_OBJECT
public:
    explicit DiagnosticsCard(bool embedded, QWidget* parent = nullptr);

    void render(const DiagnosticsModel& model);
    bool isEmbedded() const { return m_embedded; }

signals:
    void refreshRequested();
    // After a render that changed what the card shows: a host that sizes it to fit does so again.
    void contentChanged();

private:
    bool m_embedded;
    std::optional<DiagnosticsModel> m_model;
    CapsuleButton* m_warningBadge;
    KeyedWidgets<std::string, DiagnosticsItemView> m_items;
    QPushButton* m_shutdownButton;
    QWidget* m_messageRow;
    BusySpinner* m_spinner;
    QLabel* m_message;
    KeyedWidgets<std::string, ShutdownEventView> m_events;
};

// "Dec 17, 2026, 3:04 PM": the locale's date with its month abbreviated and no weekday, and its
// short time.
QString shutdownDateText(WallTime date, const QLocale& locale);

} // namespace tavelin
