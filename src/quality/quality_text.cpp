/*
 * Turns counts and figures into lines of text. A group's line is put together from its title, its
 * counts and yield, and then its figures, each passing through one function that shows a missing
 * figure as a dash. The summary of all groups regroups the captures and computes the figures anew
 * on each call.
 */
#include "record/number_text.h"
#include "quality/quality_text.h"

#include <cmath>

namespace vx {

std::optional<double> yield_percent(int ok, int ng) {
    // Captures taken with judgment off are neither OK nor NG, so the sum can be 0 though there are
    // captures.
    if (ok + ng == 0) return std::nullopt;
    return 100.0 * ok / (ok + ng);
}

std::string figure_text(const std::optional<double>& figure, int digits) {
    // Infinity and NaN read as no figure too, so they never reach the number formatting.
    if (!figure || !std::isfinite(*figure)) return "\u2014";
    return fixed_text(*figure, digits);
}

std::string captures_summary(int count, int ok, int ng) {
    return std::to_string(count) + (count == 1 ? " capture" : " captures") + ", OK " + std::to_string(ok) + ", NG " +
           std::to_string(ng) + ", yield " + figure_text(yield_percent(ok, ng), 1) + (ok + ng > 0 ? " %" : "");
}

std::string group_summary(const CaptureGroup& group, const GroupFigures& f) {
    const int d = group.digits + 1;  // a mean and a spread say a digit more than one reading
    std::string line = group_title(group) + ": " + captures_summary(f.count, f.ok, f.ng);
    // These captures are already within the NG count before it; the bracket explains that count
    // and adds nothing to it.
    if (f.overRange > 0) line += " (" + std::to_string(f.overRange) + " over range, counted NG)";
    line += ", mean " + figure_text(f.mean, d) + " mT, overall SD " + figure_text(f.overallSd, d) + ", Pp " +
            figure_text(f.pp, 2) + ", Ppk " + figure_text(f.ppk, 2) + ", within SD " + figure_text(f.withinSd, d) +
            ", Cp " + figure_text(f.cp, 2) + ", Cpk " + figure_text(f.cpk, 2);
    return line;
}

std::string groups_summary(std::span<const LotCapture> captures) {
    std::string text;
    // The line break goes between groups only: no captures give an empty text, and the last line
    // has no end.
    for (const CaptureGroup& group : capture_groups(captures))
        text += (text.empty() ? "" : "\n") + group_summary(group, group_figures(captures, group));
    return text;
}

}  // namespace vx
