#pragma once
// A collector's patience with a database that cannot take a batch now: it
// tries the same batch again after a pause that doubles up to a limit, says
// why once (again only when the reason changes), and says when the database
// takes messages again.
#include <chrono>
#include <cstddef>
#include <string>

namespace vx {

class StoreRetry {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFirstPause = std::chrono::milliseconds(100);
    static constexpr Clock::duration kLongestPause = std::chrono::seconds(5);

    explicit StoreRetry(std::string database) : database_(std::move(database)) {}

    // After a batch of `held` messages did not go in: the line to say, "" when it was said.
    std::string failed(const std::string& reason, std::size_t held, Clock::time_point now);
    // After a batch went in: the line to say when batches had failed before it, else "".
    std::string succeeded(Clock::time_point now);
    bool failing() const { return failing_; }
    // When the next attempt is due.
    Clock::time_point next() const { return next_; }

private:
    std::string database_;
    bool failing_ = false;
    std::string reason_;
    Clock::time_point since_{}, next_{};
    Clock::duration pause_ = kFirstPause;
};

}  // namespace vx
