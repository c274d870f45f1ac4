#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/automation/ActivationSource.h"
#include "app/automation/PausedScheduleInfo.h"
#include "app/automation/ScheduleConflict.h"
#include "app/automation/WeeklyScheduleRule.h"
#include "app/model/Preset.h"
#include "platform/Uuid.h"

namespace tavelin {

// The Schedules pane's editing rules, free of Qt. The pane edits drafts, one per stored weekly
// schedule rule, and writes back only the valid ones, so a rule the user is still fixing (a cleared
// name, no day left) keeps its last valid stored copy running in its own position.
class ScheduleDraftsModel
{
public:
    // More than this many rules: the add button is off (a longer imported list is kept as it is).
    static constexpr std::size_t maxRulesForAdd = 32;

    const std::vector<WeeklyScheduleRule>& drafts() const { return m_drafts; }

    // The pane came on screen: the drafts start over from the stored rules.
    void load(const std::vector<WeeklyScheduleRule>& stored) { m_drafts = stored; }

    // Each operation returns the list to store now, or none when the stored list stays as it is.
    // A row's edit replaces the draft of that id; only a valid draft reaches the store.
    std::optional<std::vector<WeeklyScheduleRule>> commit(const WeeklyScheduleRule& rule,
                                                          const std::vector<WeeklyScheduleRule>& stored);
    // Swaps the rule with its neighbour above (-1) or below (+1); nothing at either end.
    std::optional<std::vector<WeeklyScheduleRule>> move(const Uuid& id, int offset,
                                                        const std::vector<WeeklyScheduleRule>& stored);
    std::vector<WeeklyScheduleRule> remove(const Uuid& id, const std::vector<WeeklyScheduleRule>& stored);
    // "Schedule <n+1>", Monday to Friday 09:00–17:00, Quiet when offered (else Automatic), appended.
    std::vector<WeeklyScheduleRule> add(const Uuid& newID, const std::vector<Preset>& presets,
                                        const std::vector<WeeklyScheduleRule>& stored);
    bool canAdd() const { return m_drafts.size() < maxRulesForAdd; }

    // The list the store should hold for these drafts: each valid draft sanitised, an invalid one
    // replaced by its valid stored copy when there is one and left out otherwise, in draft order.
    std::vector<WeeklyScheduleRule> validDrafts(const std::vector<WeeklyScheduleRule>& stored) const;

    // The stored list changed (from this pane or elsewhere): drafts follow it, except that an
    // invalid draft whose rule is still stored stays in that rule's place.
    void reconcile(const std::vector<WeeklyScheduleRule>& stored);

private:
    std::vector<WeeklyScheduleRule> m_drafts;
};

// The eight rule colours, in palette order; a rule takes the one at its stored position modulo 8,
// in its row and in the overview strip alike.
enum class ScheduleColor
{
    blue,
    teal,
    indigo,
    purple,
    mint,
    cyan,
    orange,
    pink,
};
inline constexpr std::array<ScheduleColor, 8> schedulePalette = {
    ScheduleColor::blue, ScheduleColor::teal,   ScheduleColor::indigo, ScheduleColor::purple,
    ScheduleColor::mint, ScheduleColor::cyan, ScheduleColor::orange, ScheduleColor::pink};

// The presets the pane offers (built-ins for this Mac, then the user's) and their ids.
std::vector<Preset> schedulePresetList(bool hasChassisSensors, const std::vector<Preset>& customPresets);
std::set<Uuid> presetIDs(const std::vector<Preset>& presets);

// What one rule row shows besides the rule itself.
struct ScheduleRowContext
{
    ScheduleColor color = ScheduleColor::blue;
    bool presetAvailable = true;
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool hasConflict = false;
    bool isActive = false;
    bool isPaused = false;
    bool operator==(const ScheduleRowContext&) const = default;
};

struct ScheduleRowFacts
{
    std::set<Uuid> availablePresetIDs;
    std::set<Uuid> conflictingRuleIDs;
    std::set<Uuid> pausedRuleIDs;
    std::optional<Uuid> activeRuleID;
};

ScheduleRowContext scheduleRowContext(const WeeklyScheduleRule& draft,
                                      const std::vector<WeeklyScheduleRule>& drafts,
                                      const std::vector<WeeklyScheduleRule>& stored,
                                      const ScheduleRowFacts& facts);

// The texts of one rule row, from the draft and its context.
struct ScheduleRowModel
{
    std::string enableLabel;    // "Enable <name>", "Enable schedule" for an empty name
    bool dotColored = true;     // else grey: disabled or preset missing
    double opacity = 1.0;       // 0.6 while the rule is off
    bool showPause = false;
    bool showResume = false;
    bool overnight = false;
    // Line 4: a validation problem ("Not saved — …", warning) or the unavailable-preset note.
    std::string notice;
    bool noticeIsProblem = false;
    bool operator==(const ScheduleRowModel&) const = default;
};
ScheduleRowModel scheduleRowModel(const WeeklyScheduleRule& rule, const ScheduleRowContext& context);

// The overlap summary under the strip: absent without conflicts.
struct OverlapSummary
{
    std::string title;
    std::vector<std::string> lines; // at most four
    std::optional<std::string> more;
    bool operator==(const OverlapSummary&) const = default;
};
std::optional<OverlapSummary> overlapSummary(const std::vector<ScheduleConflict>& conflicts,
                                             const std::vector<WeeklyScheduleRule>& stored);

// The "Active now" / "Scheduled (waiting for control)" line: absent unless a schedule is shown.
struct ScheduleStatusLine
{
    bool waiting = false;
    std::string text;
    Uuid ruleID;
    WallTime endsAt;
    bool operator==(const ScheduleStatusLine&) const = default;
};
std::optional<ScheduleStatusLine> scheduleStatusLine(const ActivationSource& active,
                                                     const std::optional<ActivationSource>& pending,
                                                     bool hardwareControlReady);
// "Paused: <name>" or "Overridden: <name>".
std::string pausedLineText(const PausedScheduleInfo& paused);

// ---- The weekly overview strip ----

// One stretch of one rule on one day, minutes [start, end), in the colour of its list position.
struct ColoredSegment
{
    std::string id; // "<rule id>-<segment number>"
    int start = 0;
    int end = 0;
    ScheduleColor color = ScheduleColor::blue;
    bool operator==(const ColoredSegment&) const = default;
};
struct MinuteRange
{
    int start = 0;
    int end = 0;
    bool operator==(const MinuteRange&) const = default;
};

// Weekday (1 = Sunday … 7 = Saturday) → the segments of the enabled, valid rules whose preset
// exists, in rule order; position i takes palette[i % size], counting rules that are not drawn.
std::map<int, std::vector<ColoredSegment>> segmentsByDay(const std::vector<WeeklyScheduleRule>& rules,
                                                         const std::set<Uuid>& availablePresetIDs,
                                                         const std::vector<ScheduleColor>& palette);
// Weekday → the conflicts' ranges sorted and merged (touching ranges merge too).
std::map<int, std::vector<MinuteRange>> conflictsByDay(const std::vector<ScheduleConflict>& conflicts);
// The weekday of a date whose ISO day of the week is 1 = Monday … 7 = Sunday.
constexpr int weekdayFromIsoDay(int isoDayOfWeek) { return isoDayOfWeek % 7 + 1; }
// Leading edges on a bar `width` wide: the current-time marker (2 wide, kept on the bar), a hour
// label's centre (8 from either edge), and a span's width (at least 2).
double stripMarkerX(double width, int minuteOfDay);
double stripHourLabelX(double width, int hour);
double stripSpanWidth(double width, int start, int end);

} // namespace tavelin
