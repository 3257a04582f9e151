/*
 * Sorts captures into groups that may share statistics, and writes a group's title. Each capture's
 * record is reduced to a limit set, and the lot number plus that set decide which group takes its
 * index. Groups hold indexes, not captures, so whoever reads a group needs the same span it was
 * built from.
 */
#include "record/number_text.h"
#include "quality/capture_groups.h"

#include <algorithm>

namespace vx {

LimitSet limit_set_of(const ResultRecord& record) {
    LimitSet limits{mode_log_name(record.reading.mode), record.judgment};
    // Limits stay 0 with judgment off, so captures that carry different unused limits still
    // compare equal and share a group.
    if (record.judgment != JudgmentKind::Off) {
        limits.lower = record.lower;
        limits.upper = record.upper;
    }
    return limits;
}

std::vector<CaptureGroup> capture_groups(std::span<const LotCapture> captures) {
    std::vector<CaptureGroup> groups;
    for (size_t i = 0; i < captures.size(); ++i) {
        const LotCapture& capture = captures[i];
        const LimitSet limits = limit_set_of(capture.record);
        // The lot number decides, not the name: two lots both named A stay apart.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const CaptureGroup& g) {
            return g.lotNumber == capture.lotNumber && g.limits == limits;
        });
        if (group == groups.end())
            group = groups.insert(groups.end(), CaptureGroup{capture.lot, capture.lotNumber, limits,
                                                             capture.record.limitDigits, {}});
        // Starts at the first capture's limit digits and can only grow: limits with 2 decimals in
        // a mode of 1 give 2.
        group->digits = std::max(group->digits, mode_rules(capture.record.reading.mode).decimals);
        group->members.push_back(i);
    }
    return groups;
}

std::string group_title(const CaptureGroup& group) {
    std::string title = "lot " + (group.lot.empty() ? std::to_string(group.lotNumber) : group.lot) + ", " +
                        std::string(group.limits.mode) + ", ";
    const LimitSet& l = group.limits;
    if (l.judgment == JudgmentKind::Off) return title + "judgment off";
    return title + (l.judgment == JudgmentKind::Magnitude ? "by magnitude " : "signed ") +
           fixed_text(l.lower, group.digits) + " to " + fixed_text(l.upper, group.digits) + " mT";
}

}  // namespace vx
