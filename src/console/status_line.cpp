#include "console/status_line.h"

#include <cstdio>

#include "meter/measure_mode.h"

namespace vx {
namespace {

constexpr int64_t kRateSpanMs = 1000;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The pole a DC reading shows, as the window's N and S indicators do.
const char* pole(const Session& session) {
    if (is_ac_mode(session.meter.mode)) return "";
    if (session.readings.latest > 0) return "N ";
    if (session.readings.latest < 0) return "S ";
    return "";
}

}  // namespace

std::string status_line(const Session& session, const StatusFigures& figures) {
    // "-----" and "Err3" are shown as they are, without a unit.
    const std::string_view reading = trimmed(figures.reading);
    std::string line = reading.empty() ? "no reading" : std::string(reading);
    if (!reading.empty() && reading.front() >= '0' && reading.front() <= '9') line = pole(session) + line + " mT";
    line += " | ";
    line += mode_name(session.meter.mode);
    if (session.meter.hold) line += " HOLD";
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", figures.framesPerSecond);
    return line + " | " + std::to_string(figures.samples) + " samples | " + session.run.fileName + " | " + rate +
           " frames/s | " + std::to_string(session.link.frames.badCheck) + " bad check bytes";
}

double FrameRate::update(int64_t nowMs, uint32_t frames) {
    if (sinceMs_ < 0 || frames < framesSince_) {
        sinceMs_ = nowMs;
        framesSince_ = frames;
        return rate_;
    }
    if (nowMs - sinceMs_ >= kRateSpanMs) {
        rate_ = static_cast<double>(frames - framesSince_) * 1000.0 / static_cast<double>(nowMs - sinceMs_);
        sinceMs_ = nowMs;
        framesSince_ = frames;
    }
    return rate_;
}

}  // namespace vx
