#pragma once
// Messages refused for good, told by kind rather than one line each: the
// first of a kind at once, then once a minute how many more came. A flood of
// bad messages is a few lines a minute, whatever its rate.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class RefusedMessages {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kTellEvery = std::chrono::minutes(1);

    // The line to say now, when this is the first of its kind. `topic` may be "" when `count`
    // messages went at once.
    std::optional<std::string> refused(const std::string& fault, std::string_view topic, Clock::time_point now,
                                       int64_t count = 1);
    // A line for each kind that came again since it was told, a minute or more ago.
    std::vector<std::string> due(Clock::time_point now);
    // At the end: a line for each kind that came again since it was told.
    std::vector<std::string> rest();
    int64_t total() const { return total_; }

private:
    struct Tally {
        int64_t untold = 0;
        Clock::time_point told{};
        std::string lastTopic;
    };
    std::string countLine(const std::string& fault, Tally& tally, const std::string& span);

    std::map<std::string, Tally, std::less<>> kinds_;  // by the fault's words: a fixed set
    int64_t total_ = 0;
};

}  // namespace vx
