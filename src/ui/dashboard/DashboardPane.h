#pragma once

#include "ui/dashboard/DashboardModel.h"

#include <QPointer>
#include <QScrollArea>

#include <map>

class QBoxLayout;
class QFrame;
class QLabel;

namespace tavelin {

class CapsuleButton;
class CardBackground;
class ElidedLabel;
class FanCardPlaceholder;
class QuickModePicker;
class ThermalGuardNotice;

// The main window's left pane: the fans section (what drives the fans, the quick-mode picker,
// the safe-mode and thermal-guard notices, one card per live fan) and the system section (Low
// Power badge, thermal pill, overview tiles), then the history and top-processes cards. It draws a
// DashboardModel and updates in place: fan cards are kept by fan id, so a new reading changes
// texts, never the widgets under the pointer. User choices leave through the signals.
class DashboardPane final : public QScrollArea
{
    Q_OBJECT
public:
    explicit DashboardPane(QWidget* parent = nullptr);

    void render(const DashboardModel& model);

    // Where the blocks that later views fill in sit; tests and those views find them here.
    QWidget* overviewGrid() const { return m_overviewGrid; }
    QWidget* historyCard() const { return m_historyCard; }
    QWidget* topProcessesCard() const { return m_topProcessesCard; }
    bool showsThermalDetail() const { return m_thermalDetail != nullptr; }

signals:
    void quickModeChosen(QuickMode mode);
    void sendCrashReportRequested();
    void restoreSavedProfileRequested();

private:
    void syncFanCards(const std::vector<FanRowModel>& fans);
    void showThermalDetail();

    QWidget* m_column;
    ElidedLabel* m_subtitle;
    QuickModePicker* m_picker;
    CardBackground* m_safeModeCard;
    CardBackground* m_thermalGuardCard;
    ThermalGuardNotice* m_thermalGuard;
    CardBackground* m_noFansCard;
    CardBackground* m_unsupportedCard;
    QLabel* m_unsupportedText;
    QBoxLayout* m_fanCards;
    std::map<FanId, FanCardPlaceholder*> m_fanCardsByID;
    CapsuleButton* m_lowPowerBadge;
    CapsuleButton* m_thermalPill;
    QWidget* m_overviewGrid;
    QWidget* m_historyCard;
    QWidget* m_topProcessesCard;
    QPointer<QFrame> m_thermalDetail;
    DashboardModel m_model;
    bool m_rendered = false;
};

} // namespace tavelin
