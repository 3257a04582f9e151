/*
 * Supplies the names that tell computers and running processes apart.
 */
#include "posix/host_station.h"

#include <unistd.h>

#include "record/result_record.h"

namespace vx {

std::string host_station() {
    char name[256] = {};
    // A failed call is passed on as an empty name.
    if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
    return station_from_host_name(name);
}

std::string program_run_tag() { return std::to_string(getpid()); }

}  // namespace vx
