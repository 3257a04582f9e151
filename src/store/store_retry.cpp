/*
 * Keeps the state of one outage between batches: failed() sets when the next attempt is due, and
 * succeeded() ends the outage. The caller passes the time in and does the waiting itself.
 */
#include "store/store_retry.h"

#include <algorithm>
#include <cstdio>

#include "record/echoed_text.h"

namespace vx {

std::string StoreRetry::failed(const std::string& reason, std::size_t held, Clock::time_point now) {
    // Repeated failures wait 100, 200, 400 ms and so on to 3200, then 5000, since 6400 is cut to
    // the limit.
    pause_ = failing_ ? std::min<Clock::duration>(pause_ * 2, kLongestPause) : kFirstPause;
    next_ = now + pause_;
    // The pause has grown by now, so a repeated reason silences only the message.
    if (failing_ && reason == reason_) return "";
    if (!failing_) since_ = now;
    failing_ = true;
    reason_ = reason;
    return "cannot store into " + escaped(database_) + ": " + reason + "; " + std::to_string(held) +
           " messages wait in memory, none of them acknowledged, and no more are taken until they are stored; "
           "trying again in growing pauses (up to " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLongestPause).count()) + " s)";
}

std::string StoreRetry::succeeded(Clock::time_point now) {
    if (!failing_) return "";
    failing_ = false;
    pause_ = kFirstPause;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(now - since_).count());
    return escaped(database_) + " takes messages again, after " + seconds + " s (" + reason_ + ")";
}

}  // namespace vx
