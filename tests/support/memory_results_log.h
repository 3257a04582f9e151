#pragma once
// The results log in memory, and a capture clock that steps on by itself.
#include <map>
#include <string>

#include "record/results_log.h"

namespace vx::test {

class MemoryResultsLog : public ResultsLog {
public:
    std::map<std::string, std::string> files;  // name -> text
    bool fail = false;

    bool append(const ResultRecord& record, std::string& error) override {
        if (fail) return error = "no space left on device", false;
        std::string& text = files[results_log_name(record.time)];
        text += results_log_text(record, text.empty());
        return true;
    }
    std::string pathFor(const ResultRecord& record) override { return "/data/" + results_log_name(record.time); }
};

// 2026-12-15 10:27:41.123 at UTC+1, and `stepMs` later at every call.
class SteppingClock : public Clock {
public:
    LocalTime time{2026, 12, 15, 10, 27, 41, 123, 3600};
    int stepMs = 250;

    LocalTime now() override {
        const LocalTime taken = time;
        time.millisecond += stepMs;
        time.second += time.millisecond / 1000;
        time.millisecond %= 1000;
        return taken;
    }
};

}  // namespace vx::test
