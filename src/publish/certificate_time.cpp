/*
 * Formats a certificate's time as UTC text to the minute, with fixed words for null or unreadable
 * input.
 */
#include "publish/certificate_time.h"

#include <ctime>

namespace vx {

std::string certificate_time_text(const ASN1_TIME* time) {
    std::tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return "an unreadable date";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

}  // namespace vx
