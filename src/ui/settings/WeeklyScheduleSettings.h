#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/common/KeyedWidgets.h"
#include "ui/settings/ScheduleDraftsModel.h"
#include "ui/settings/ScheduleRuleRow.h"
#include "ui/settings/WeeklyOverviewStrip.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavelin {

class CardBackground;
class ControllerBridge;
class WhenWindowVisible;

// What the Schedules pane reads of the controller.
struct SchedulesPaneInput
{
    std::vector<WeeklyScheduleRule> stored;
    std::vector<Preset> customPresets;
    bool hasChassisSensors = false;
    ActivationSource activation;
    std::optional<ActivationSource> pending;
    std::vector<PausedScheduleInfo> paused;
    bool hardwareControlReady = false;
    bool operator==(const SchedulesPaneInput&) const = default;
};

// The settings window's "Schedules" pane: the weekly overview strip, the running and paused
// occurrences, the overlap summary and a row per rule. Rows edit drafts (ScheduleDraftsModel);
// valid drafts are stored at once, one write per edit, and changes of the stored list from
// elsewhere are merged back. Rows are kept per rule id, so a field being typed in survives.
class WeeklyScheduleSettings final : public QWidget
{
    Q_OBJECT
public:
    // The bridge outlives the pane. `now` drives the strip (the system clock when empty).
    explicit WeeklyScheduleSettings(ControllerBridge& bridge, WeeklyOverviewStrip::Now now = {},
                                    QWidget* parent = nullptr);

    const ScheduleDraftsModel& drafts() const { return m_drafts; }
    ScheduleRuleRow* row(const Uuid& id) const { return m_rows.find(id); }
    WeeklyOverviewStrip* strip() const;
    void addSchedule();

private:
    void render(const SchedulesPaneInput& input);
    void renderRows();
    void store(std::optional<std::vector<WeeklyScheduleRule>> list);
    void renderOccurrences();
    void renderOverlaps();

    ControllerBridge& m_bridge;
    WeeklyOverviewStrip::Now m_now;
    ScheduleDraftsModel m_drafts;
    SchedulesPaneInput m_input;
    std::vector<Preset> m_presets;
    std::set<Uuid> m_available;
    std::vector<ScheduleConflict> m_conflicts;
    bool m_rendered = false;

    WhenWindowVisible* m_stripHost;
    QWidget* m_occurrences;
    CardBackground* m_overlapCard;
    QWidget* m_rowsHost;
    KeyedWidgets<Uuid, ScheduleRuleRow> m_rows;
    QLabel* m_empty;
    QPushButton* m_add;
};

} // namespace tavelin
