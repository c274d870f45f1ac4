/*
 * Keeps an editable copy of the weekly rules beside the stored list and works out what should be
 * stored after an edit. The editing methods change m_drafts first and then derive the list to
 * store through validDrafts(); none of them writes the store, so the caller passes the current
 * stored list in and saves what comes back. When the stored list has changed, reconcile() brings
 * the drafts back in line with it. The free functions below hold no state: they turn rules,
 * conflicts and activation state into row contents, summary texts and strip geometry.
 */
#include "ui/settings/ScheduleDraftsModel.h"

#include <algorithm>
#include <utility>

namespace tavelin {

namespace {

// Gives the position of the first rule with this id, or -1 when there is none. The result is
// signed so that callers can add an offset and test for a negative position before they index.
std::ptrdiff_t firstIndexOf(const std::vector<WeeklyScheduleRule>& rules, const Uuid& id)
{
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const auto& rule) { return rule.id == id; });
    return found == rules.end() ? -1 : found - rules.begin();
}

} // namespace

std::optional<std::vector<WeeklyScheduleRule>> ScheduleDraftsModel::commit(const WeeklyScheduleRule& rule,
                                                                           const std::vector<WeeklyScheduleRule>& stored)
{
    const std::ptrdiff_t index = firstIndexOf(m_drafts, rule.id);
    if (index < 0)
        return std::nullopt;
    // The draft is replaced before the validity check, so a half-finished edit stays in the drafts
    // even though nothing is returned for the store. A cleared name, for example, is remembered
    // here while the stored rule keeps its old one.
    m_drafts[static_cast<std::size_t>(index)] = rule;
    if (!rule.isValid())
        return std::nullopt;
    return validDrafts(stored);
}

std::optional<std::vector<WeeklyScheduleRule>> ScheduleDraftsModel::move(const Uuid& id, int offset,
                                                                         const std::vector<WeeklyScheduleRule>& stored)
{
    const std::ptrdiff_t index = firstIndexOf(m_drafts, id);
    if (index < 0)
        return std::nullopt;
    // With three drafts, moving the first by -1 gives -1 and moving the last by +1 gives 3. Both
    // fail the range check below and leave the order as it was.
    const std::ptrdiff_t target = index + offset;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(m_drafts.size()))
        return std::nullopt;
    std::swap(m_drafts[static_cast<std::size_t>(index)], m_drafts[static_cast<std::size_t>(target)]);
    return validDrafts(stored);
}

std::vector<WeeklyScheduleRule> ScheduleDraftsModel::remove(const Uuid& id, const std::vector<WeeklyScheduleRule>& stored)
{
    // An unknown id removes nothing, but the caller still gets a full list to store.
    std::erase_if(m_drafts, [&](const auto& rule) { return rule.id == id; });
    return validDrafts(stored);
}

// Appends without looking at the limit, so callers have to ask canAdd() first. The new rule stays
// in the drafts whether or not the caller stores the result.
std::vector<WeeklyScheduleRule> ScheduleDraftsModel::add(const Uuid& newID, const std::vector<Preset>& presets,
                                                         const std::vector<WeeklyScheduleRule>& stored)
{
    const bool quietOffered =
        std::any_of(presets.begin(), presets.end(), [](const Preset& p) { return p.id == Preset::quiet().id; });
    WeeklyScheduleRule rule;
    rule.id = newID;
    // The number is the draft count plus one, so three drafts give "Schedule 4". Rules are told
    // apart by id, not by this name.
    rule.name = "Schedule " + std::to_string(m_drafts.size() + 1);
    rule.enabled = true;
    rule.presetID = quietOffered ? Preset::quiet().id : Preset::automatic().id;
    rule.weekdays = WeeklyScheduleRule::weekdaySet();
    // Minutes since midnight: 9 × 60 = 540 and 17 × 60 = 1020.
    rule.startMinute = 540;
    rule.endMinute = 1020;
    m_drafts.push_back(std::move(rule));
    return validDrafts(stored);
}

std::vector<WeeklyScheduleRule> ScheduleDraftsModel::validDrafts(const std::vector<WeeklyScheduleRule>& stored) const
{
    // The map points into `stored` to avoid copying rules, so it is good only while that list is
    // left alone, as it is during this call.
    std::map<Uuid, const WeeklyScheduleRule*> storedByID;
    for (const auto& rule : stored)
        storedByID[rule.id] = &rule; // a later duplicate wins
    std::vector<WeeklyScheduleRule> result;
    result.reserve(m_drafts.size());
    for (const auto& draft : m_drafts) {
        if (draft.isValid()) {
            result.push_back(draft.sanitized());
            continue;
        }
        const auto found = storedByID.find(draft.id);
        // The stored copy goes back unchanged, without sanitized(). Take drafts A (valid), B (name
        // cleared, valid in the store) and C (invalid, not stored): the result is A sanitised,
        // then the stored B, and C is left out.
        if (found != storedByID.end() && found->second->isValid())
            result.push_back(*found->second);
    }
    return result;
}

// Order and membership come from `stored`. A valid draft gives way to the stored version of its
// rule, and a draft whose id is no longer stored is dropped, valid or not.
void ScheduleDraftsModel::reconcile(const std::vector<WeeklyScheduleRule>& stored)
{
    std::set<Uuid> storedIDs;
    for (const auto& rule : stored)
        storedIDs.insert(rule.id);
    // Holds copies of the drafts still being fixed, keyed by id, so that they can be put back at
    // the position their rule has in the new stored order.
    std::map<Uuid, WeeklyScheduleRule> keptInvalid;
    for (const auto& draft : m_drafts)
        if (!draft.isValid() && storedIDs.contains(draft.id))
            keptInvalid[draft.id] = draft; // a later one wins
    std::vector<WeeklyScheduleRule> drafts;
    drafts.reserve(stored.size());
    for (const auto& rule : stored) {
        const auto kept = keptInvalid.find(rule.id);
        drafts.push_back(kept == keptInvalid.end() ? rule : kept->second);
    }
    m_drafts = std::move(drafts);
}

std::vector<Preset> schedulePresetList(bool hasChassisSensors, const std::vector<Preset>& customPresets)
{
    std::vector<Preset> presets = Preset::builtIns(hasChassisSensors);
    presets.insert(presets.end(), customPresets.begin(), customPresets.end());
    return presets;
}

std::set<Uuid> presetIDs(const std::vector<Preset>& presets)
{
    std::set<Uuid> ids;
    for (const auto& preset : presets)
        ids.insert(preset.id);
    return ids;
}

ScheduleRowContext scheduleRowContext(const WeeklyScheduleRule& draft,
                                      const std::vector<WeeklyScheduleRule>& drafts,
                                      const std::vector<WeeklyScheduleRule>& stored,
                                      const ScheduleRowFacts& facts)
{
    ScheduleRowContext context;
    // The colour follows the stored position, so moving or editing drafts does not recolour a row
    // until the store changes. A rule that is not stored yet borrows its draft position. Position
    // 9 gives 9 % 8 = 1, which is teal.
    std::ptrdiff_t colorPosition = firstIndexOf(stored, draft.id);
    // A rule missing from `drafts` counts as position 0, which also turns its move-up button off.
    const std::ptrdiff_t draftPosition = std::max<std::ptrdiff_t>(0, firstIndexOf(drafts, draft.id));
    if (colorPosition < 0)
        colorPosition = draftPosition;
    context.color = schedulePalette[static_cast<std::size_t>(colorPosition) % schedulePalette.size()];
    context.presetAvailable = facts.availablePresetIDs.contains(draft.presetID);
    context.canMoveUp = draftPosition != 0;
    context.canMoveDown = draftPosition + 1 < static_cast<std::ptrdiff_t>(drafts.size());
    context.hasConflict = facts.conflictingRuleIDs.contains(draft.id);
    // An empty activeRuleID compares unequal to every id, so no row is active then.
    context.isActive = facts.activeRuleID == draft.id;
    context.isPaused = facts.pausedRuleIDs.contains(draft.id);
    return context;
}

ScheduleRowModel scheduleRowModel(const WeeklyScheduleRule& rule, const ScheduleRowContext& context)
{
    ScheduleRowModel model;
    model.enableLabel = "Enable " + (rule.name.empty() ? std::string("schedule") : rule.name);
    model.dotColored = rule.enabled && context.presetAvailable;
    model.opacity = rule.enabled ? 1.0 : 0.6;
    model.showPause = context.isActive;
    // An active rule offers Pause even if it is also listed as paused, so the two buttons are
    // never shown together.
    model.showResume = !context.isActive && context.isPaused;
    // 22:00 to 06:00 is 1320 to 360, so the end lies before the start and the rule runs past
    // midnight. Equal times do not count as overnight.
    model.overnight = rule.endMinute < rule.startMinute;
    // A validation problem takes the single notice line ahead of a missing preset. The preset note
    // leaves noticeIsProblem false, which is how the row picks a different symbol for it.
    if (const auto problem = rule.validationError()) {
        model.notice = "Not saved — " + *problem;
        model.noticeIsProblem = true;
    } else if (!context.presetAvailable) {
        model.notice = "Preset is unavailable on this Mac — choose another preset to activate this schedule.";
    }
    return model;
}

std::optional<OverlapSummary> overlapSummary(const std::vector<ScheduleConflict>& conflicts,
                                             const std::vector<WeeklyScheduleRule>& stored)
{
    if (conflicts.empty())
        return std::nullopt;
    const auto nameOf = [&](const Uuid& id) {
        const std::ptrdiff_t index = firstIndexOf(stored, id);
        // A conflict can name a rule that is not in `stored`; it then gets a generic name instead
        // of an index of -1.
        return index < 0 ? std::string("Schedule") : stored[static_cast<std::size_t>(index)].name;
    };
    constexpr std::size_t shown = 4;
    OverlapSummary summary;
    summary.title = "Overlapping schedules detected (" + std::to_string(conflicts.size()) + ")";
    for (std::size_t i = 0; i < std::min(shown, conflicts.size()); ++i) {
        const ScheduleConflict& conflict = conflicts[i];
        summary.lines.push_back("• " + WeeklyScheduleRule::weekdayShortLabel(conflict.weekday) + " " +
                                WeeklyScheduleRule::formatMinute(conflict.startMinute) + "–" +
                                WeeklyScheduleRule::formatMinute(conflict.endMinute) + ": " +
                                nameOf(conflict.firstRuleID) + " overlaps " + nameOf(conflict.secondRuleID));
    }
    // Six conflicts give four lines and "… and 2 more overlap(s)."; exactly four leave `more`
    // empty.
    if (conflicts.size() > shown)
        summary.more = "… and " + std::to_string(conflicts.size() - shown) + " more overlap(s).";
    return summary;
}

std::optional<ScheduleStatusLine> scheduleStatusLine(const ActivationSource& active,
                                                     const std::optional<ActivationSource>& pending,
                                                     bool hardwareControlReady)
{
    // A pending source hides the active one completely: if it is not a weekly schedule there is no
    // line, even while a schedule is active.
    const ActivationSource& shown = pending ? *pending : active;
    const auto* schedule = std::get_if<ActivationSource::WeeklySchedule>(&shown.value);
    if (!schedule)
        return std::nullopt;
    ScheduleStatusLine line;
    // An active schedule also reads as waiting while hardware control is not ready.
    line.waiting = pending.has_value() || !hardwareControlReady;
    line.text = (line.waiting ? "Scheduled (waiting for control): " : "Active now: ") + schedule->ruleName;
    line.ruleID = schedule->ruleID;
    line.endsAt = schedule->endsAt;
    return line;
}

std::string pausedLineText(const PausedScheduleInfo& paused)
{
    return (paused.isExplicitPause ? "Paused: " : "Overridden: ") + paused.ruleName;
}

std::map<int, std::vector<ColoredSegment>> segmentsByDay(const std::vector<WeeklyScheduleRule>& rules,
                                                         const std::set<Uuid>& availablePresetIDs,
                                                         const std::vector<ScheduleColor>& palette)
{
    std::map<int, std::vector<ColoredSegment>> byDay;
    // An empty palette would make the modulo below divide by zero.
    if (palette.empty())
        return byDay;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const WeeklyScheduleRule& rule = rules[i];
        if (!rule.enabled || !rule.isValid() || !availablePresetIDs.contains(rule.presetID))
            continue;
        // The index counts skipped rules too: with the first rule disabled, the second still takes
        // palette[1]. Strip and row colours agree only if the stored list and the same palette are
        // passed in.
        const ScheduleColor color = palette[i % palette.size()];
        const auto segments = rule.dailySegments();
        for (std::size_t j = 0; j < segments.size(); ++j)
            byDay[segments[j].weekday].push_back(
                {rule.id.string() + "-" + std::to_string(j), segments[j].start, segments[j].end, color});
    }
    return byDay;
}

std::map<int, std::vector<MinuteRange>> conflictsByDay(const std::vector<ScheduleConflict>& conflicts)
{
    std::map<int, std::vector<MinuteRange>> byDay;
    for (const auto& conflict : conflicts)
        byDay[conflict.weekday].push_back({conflict.startMinute, conflict.endMinute});
    for (auto& [weekday, ranges] : byDay) {
        // Merging compares a range with the last merged one only, so the ranges must be in order
        // of start.
        std::stable_sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        std::vector<MinuteRange> merged;
        for (const auto& range : ranges) {
            // 540–600 and 600–660 touch and become 540–660. Taking the larger end matters when one
            // range lies inside another: 540–720 followed by 560–600 must stay 540–720.
            if (!merged.empty() && merged.back().end >= range.start)
                merged.back().end = std::max(merged.back().end, range.end);
            else
                merged.push_back(range);
        }
        ranges = std::move(merged);
    }
    return byDay;
}

double stripMarkerX(double width, int minuteOfDay)
{
    // The marker is centred by stepping back half its width: on a bar 200 wide, minute 720 gives
    // 100 - 1 = 99. Minute 0 would give -1 and is held at 0. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp requires.
    return std::clamp(width * minuteOfDay / 1440.0 - 1, 0.0, std::max(0.0, width - 2));
}

double stripHourLabelX(double width, int hour)
{
    // On a bar 240 wide, hour 0 lands at 8 and hour 24 at 232. On a bar narrower than 16 the
    // right-hand limit wins.
    return std::min(width - 8, std::max(8.0, width * hour / 24.0));
}

double stripSpanWidth(double width, int start, int end)
{
    // Five minutes on a bar 288 wide come to 1, so the span is widened to 2 to stay visible.
    return std::max(2.0, width * (end - start) / 1440.0);
}

} // namespace tavelin
