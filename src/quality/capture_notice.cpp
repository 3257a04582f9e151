/*
 * Words the findings on the last capture of the span: first a part ID repeated within its lot,
 * then the control rules its value breaks. The second finding regroups the captures and charts the
 * newest one's group, so each call works from the whole span and keeps no state.
 */
#include "quality/capture_notice.h"

#include <algorithm>

#include "quality/control_chart.h"

namespace vx {

bool part_seen_before(std::span<const LotCapture> captures, size_t index) {
    const LotCapture& capture = captures[index];
    if (capture.record.part.empty()) return false;
    return std::any_of(captures.begin(), captures.begin() + static_cast<std::ptrdiff_t>(index), [&](const LotCapture& c) {
        return c.lotNumber == capture.lotNumber && c.record.part == capture.record.part;
    });
}

std::string newest_capture_notice(std::span<const LotCapture> captures) {
    if (captures.empty()) return "";
    const size_t newest = captures.size() - 1;
    const std::string part = captures[newest].record.part;
    const std::string name = part.empty() ? "The capture" : "Part " + part;
    std::string notice;
    if (part_seen_before(captures, newest)) notice = name + " was captured before in this lot: captured again.";
    for (const CaptureGroup& group : capture_groups(captures)) {
        // Members are in ascending order, so only the group that holds the newest capture ends
        // with it.
        if (group.members.back() != newest) continue;
        const IndividualsChart chart = individuals_chart(captures, group);
        // A chart that is ready has at least two points, so back() must come after that check. An
        // over-range capture has no point: the last point is then an older capture, whose broken
        // rules are not this one's news.
        if (!chart.ready || chart.points.back().capture != newest || chart.points.back().rulesBroken == 0) break;
        notice += (notice.empty() ? "" : "\n") + name + " breaks a control-chart rule: " +
                  rules_text(chart.points.back().rulesBroken) + ".";
    }
    return notice;
}

}  // namespace vx
