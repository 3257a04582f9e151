/*
 * Turns the command line into options and hands them, with a real serial port, to the recorder's
 * run, whose status becomes the exit status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "posix/posix_serial_port.h"
#include "console/record_options.h"
#include "app/record_program.h"

int main(int argc, char** argv) {
    vx::RecordOptions options;
    std::string error;
    const auto read = vx::read_record_options(std::vector<std::string>(argv + 1, argv + argc), options, error);
    if (read != vx::OptionsRead::Fine) {
        std::fprintf(stderr, "vx350-record: %s\n", error.c_str());
        if (read == vx::OptionsRead::UnknownOption) std::fputs(vx::record_usage().c_str(), stderr);
        return 2;
    }
    // fputs returns a negative value on failure, so a help text that could not be written exits
    // with 1.
    if (options.help) return std::fputs(vx::record_usage().c_str(), stdout) < 0;
    if (options.version) return std::fputs(vx::record_version().c_str(), stdout) < 0;
    vx::PosixSerialPort port;
    return vx::run_record_program(options, port);
}
