#pragma once

#include "ui/common/KeyedWidgets.h"
#include "ui/dashboard/DashboardModel.h"
#include "ui/dashboard/FanCard.h"
#include "ui/dashboard/HistoryCard.h"
#include "ui/dashboard/TopProcessesCard.h"
#include "ui/detail/TileDetailView.h"

#include <QPointer>
#include <QScrollArea>

#include <optional>

class QBoxLayout;
class QFrame;
class QLabel;

namespace tavelin {

class CapsuleButton;
class CardBackground;
class ElidedLabel;
class OverviewGrid;
class QuickModePicker;
class ThermalGuardNotice;

// The main window's left pane: the fans section (what drives the fans, the quick-mode picker,
// the safe-mode and thermal-guard notices, one card per live fan) and the system section (Low
// Power badge, thermal pill, overview tiles), then the history and top-processes cards. It draws a
// section at a time and updates in place: fan cards are kept by fan id, so a new reading changes
// texts, never the widgets under the pointer. User choices leave through the signals; the thermal
// pill and the tiles open their detail sheets through the opener the binding gives.
class DashboardPane final : public QScrollArea
{
    Q_OBJECT
public:
    explicit DashboardPane(QWidget* parent = nullptr);

    void renderFans(const FansSectionModel& model);
    void renderSystemHeader(const SystemHeaderModel& model);

    FanCard* fanCard(FanId fan) const { return m_fanCards.find(fan); }

    // Where the blocks that later views fill in sit; tests and those views find them here.
    OverviewGrid* overviewGrid() const { return m_overviewGrid; }
    HistoryCard* historyCard() const { return m_historyCard; }
    TopProcessesCard* topProcessesCard() const { return m_topProcessesCard; }
    // The thermal pill's detail sheet while it is open.
    QWidget* thermalDetail() const { return m_thermalDetail; }
    // How the pill and the overview tiles open their detail sheets; without one they open nothing.
    void setDetailOpener(DetailOpener opener) { m_openDetail = std::move(opener); }

signals:
    // A card for a fan that had none; its binding draws it from then on.
    void fanCardCreated(FanCard* card);
    void quickModeChosen(QuickMode mode);
    void sendCrashReportRequested();
    void restoreSavedProfileRequested();

private:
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
    KeyedWidgets<FanId, FanCard> m_fanCards;
    CapsuleButton* m_lowPowerBadge;
    CapsuleButton* m_thermalPill;
    OverviewGrid* m_overviewGrid;
    HistoryCard* m_historyCard;
    TopProcessesCard* m_topProcessesCard;
    QPointer<QWidget> m_thermalDetail;
    DetailOpener m_openDetail;
    std::optional<FansSectionModel> m_fans;
    SystemHeaderModel m_systemHeader;
    bool m_systemHeaderRendered = false;
};

} // namespace tavelin
