/*
 * Tallies refused messages by the words of the fault. refused() gives a line for the first of a
 * kind and counts the later ones, which due() and rest() turn into lines; total_ counts them all.
 */
#include "publish/refused_messages.h"

#include "record/echoed_text.h"

namespace vx {

std::optional<std::string> RefusedMessages::refused(const std::string& fault, std::string_view topic,
                                                    Clock::time_point now, int64_t count) {
    total_ += count;
    const auto [found, first] = kinds_.try_emplace(fault);
    Tally& tally = found->second;
    tally.lastTopic = topic.empty() ? "" : " (the last on " + quoted(topic) + ")";
    if (!first) {
        tally.untold += count;
        return std::nullopt;
    }
    tally.told = now;
    const std::string what = count == 1 ? "a message" : std::to_string(count) + " messages";
    return "refused " + what + (topic.empty() ? "" : " on " + quoted(topic)) + ": " + fault +
           "; more like it are counted and told once a minute";
}

// Clears untold, so what one line has told is not told again by due() or rest().
std::string RefusedMessages::countLine(const std::string& fault, Tally& tally, const std::string& span) {
    std::string line = "refused " + std::to_string(tally.untold) + " more message" + (tally.untold == 1 ? "" : "s") +
                       " " + span + ": " + fault + tally.lastTopic;
    tally.untold = 0;
    return line;
}

std::vector<std::string> RefusedMessages::due(Clock::time_point now) {
    std::vector<std::string> lines;
    for (auto& [fault, tally] : kinds_) {
        // told stays put while nothing new comes, so one more message after a quiet spell is due
        // at once, with the whole spell as its span.
        if (tally.untold == 0 || now - tally.told < kTellEvery) continue;
        // The cast drops the part minute: 110 seconds give "in the last minute", 150 give "in the
        // last 2 minutes".
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - tally.told).count();
        tally.told = now;
        lines.push_back(countLine(fault, tally,
                                  minutes < 2 ? "in the last minute"
                                              : "in the last " + std::to_string(minutes) + " minutes"));
    }
    return lines;
}

std::vector<std::string> RefusedMessages::rest() {
    std::vector<std::string> lines;
    for (auto& [fault, tally] : kinds_)
        if (tally.untold > 0) lines.push_back(countLine(fault, tally, "since the last count"));
    return lines;
}

}  // namespace vx
