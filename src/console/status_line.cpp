/*
 * Formats the figures of a recording, a judged capture and a notice as single lines of text, and
 * turns a growing frame count into a rate. The line builders keep no state and only read what they
 * are given. FrameRate remembers its last measuring point, so one object has to follow one link
 * from call to call.
 */
#include "console/status_line.h"

#include "meter/measure_mode.h"
#include "meter/reading_text.h"
#include "record/number_text.h"

namespace vx {
namespace {

constexpr int64_t kRateSpanMs = 1000;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

const char* pole_text(Pole pole) { return pole == Pole::N ? "N " : pole == Pole::S ? "S " : ""; }

}  // namespace

std::string status_line(const StatusFigures& figures) {
    // "-----" and "Err3" are shown as they are, without a unit.
    const std::string_view reading = trimmed(figures.reading);
    std::string line = reading.empty() ? "no reading" : std::string(reading);
    // Works on the trimmed text, as a leading blank would fail the digit test: " 123.4" with pole
    // N becomes "N 123.4 mT".
    if (!reading.empty() && reading.front() >= '0' && reading.front() <= '9')
        line = pole_text(figures.pole) + line + " mT";
    line += " | ";
    line += mode_name(figures.mode);
    if (figures.hold) line += " HOLD";
    return line + " | " + std::to_string(figures.samples) + " samples | " + std::string(figures.fileName) + " | " +
           fixed_text(figures.framesPerSecond, 1) + " frames/s | " + std::to_string(figures.badCheckFrames) + " bad check bytes";
}

std::string capture_line(const ResultRecord& record) {
    std::string line = record.part.empty() ? "capture: " : "capture " + record.part + ": ";
    if (record.reading.overRange) line += "over range";
    else line += pole_text(record.pole) + shown_text(record.reading) + " mT";
    const std::string_view verdict = verdict_name(record.verdict);
    if (!verdict.empty()) (line += ' ') += verdict;
    return line;
}

std::string notice_line(std::string_view title, std::string_view text) {
    std::string line(title);
    line += ": ";
    for (char c : text) line += c == '\n' ? ' ' : c;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

double FrameRate::update(int64_t nowMs, uint32_t frames) {
    // A negative start means no measuring point yet. A count below the last one means a new link;
    // the unsigned difference further down would wrap to a huge rate, so only the point is reset
    // and the old rate stays.
    if (sinceMs_ < 0 || frames < framesSince_) {
        sinceMs_ = nowMs;
        framesSince_ = frames;
        return rate_;
    }
    if (nowMs - sinceMs_ >= kRateSpanMs) {
        // Divides by the time really passed, not by the nominal span: 15 frames in 1500 ms give
        // 10.0.
        rate_ = static_cast<double>(frames - framesSince_) * 1000.0 / static_cast<double>(nowMs - sinceMs_);
        sinceMs_ = nowMs;
        framesSince_ = frames;
    }
    return rate_;
}

}  // namespace vx
