/*
 * Finds overlapping schedule windows by comparing the daily segments of each pair of usable rules,
 * then sorts the overlaps by weekday, start minute and id. One pair of rules can yield several
 * conflicts, one for each pair of segments that overlap.
 */
#include "app/automation/ScheduleConflict.h"

#include "app/automation/WeeklyScheduleRule.h"

#include <algorithm>

namespace tavelin {

std::string ScheduleConflict::id() const
{
    return firstRuleID.string() + "-" + secondRuleID.string() + "-" + std::to_string(weekday) + "-"
           + std::to_string(startMinute) + "-" + std::to_string(endMinute);
}

std::vector<ScheduleConflict> WeeklyScheduleRule::detectConflicts(const std::vector<WeeklyScheduleRule>& rules,
                                                                  const std::optional<std::set<Uuid>>& availablePresetIDs)
{
    std::vector<const WeeklyScheduleRule*> candidates;
    for (const auto& rule : rules) {
        // With no preset set given, rules are not filtered by preset; an empty set leaves out
        // every rule.
        if (rule.enabled && rule.isValid() && (!availablePresetIDs || availablePresetIDs->contains(rule.presetID)))
            candidates.push_back(&rule);
    }
    std::vector<ScheduleConflict> conflicts;
    if (candidates.size() < 2)
        return conflicts;

    std::vector<std::vector<Segment>> segments;
    segments.reserve(candidates.size());
    for (const auto* rule : candidates)
        segments.push_back(rule->dailySegments());

    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (std::size_t k = i + 1; k < candidates.size(); ++k) {
            for (const auto& a : segments[i]) {
                for (const auto& b : segments[k]) {
                    if (a.weekday != b.weekday)
                        continue;
                    // The overlap runs from the later start to the earlier end: 540-660 and
                    // 600-720 give 600-660. Windows that merely touch, such as 540-600 and
                    // 600-660, give 600 and 600, which is no conflict.
                    const int start = std::max(a.start, b.start);
                    const int end = std::min(a.end, b.end);
                    if (start < end)
                        conflicts.push_back({candidates[i]->id, candidates[k]->id, a.weekday, start, end});
                }
            }
        }
    }
    std::stable_sort(conflicts.begin(), conflicts.end(), [](const ScheduleConflict& l, const ScheduleConflict& r) {
        if (l.weekday != r.weekday)
            return l.weekday < r.weekday;
        if (l.startMinute != r.startMinute)
            return l.startMinute < r.startMinute;
        // Overlaps starting at the same minute of one weekday are ordered by their id text.
        return l.id() < r.id();
    });
    return conflicts;
}

} // namespace tavelin
