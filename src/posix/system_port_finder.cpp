/*
 * Joins the sysfs port list and a listening test into one search for the meter's port, and passes
 * on a line when further meters answered.
 */
#include "posix/system_port_finder.h"

#include "posix/meter_listening.h"
#include "posix/sysfs_port_list.h"

namespace vx {
namespace {

constexpr int kListenMs = 1000;

}  // namespace

SystemPortFinder::SystemPortFinder(std::function<void(const std::string& line)> tell)
    : finder_([] { return sysfs_listed_ports(); }, [](const std::string& device) { return meter_answers(device, kListenMs); }),
      tell_(std::move(tell)) {}

bool SystemPortFinder::findMeterPort(std::string& deviceName) {
    const bool found = finder_.findMeterPort(deviceName);
    std::string others;
    // The separator is left out before the first name; with no other meter the text stays empty
    // and nothing is told.
    for (const std::string& device : finder_.otherMeters()) others += (others.empty() ? "" : ", ") + device;
    if (!others.empty() && tell_) tell_("meters answer on " + others + " too; " + deviceName + " is used");
    return found;
}

}  // namespace vx
