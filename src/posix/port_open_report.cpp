/*
 * Sends the caller's function one line with the failure, then a second with the group remedy only
 * when access() now answers EACCES for reading and writing.
 */
#include "posix/port_open_report.h"

#include <unistd.h>

#include <cerrno>

namespace vx {

void report_open_failure(const std::string& device, const std::string& reason,
                         const std::function<void(const std::string& line)>& tell) {
    tell("cannot open " + device + ": " + reason);
    if (access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        tell("serial ports belong to the dialout group: sudo usermod -aG dialout $USER, then log in again");
}

}  // namespace vx
