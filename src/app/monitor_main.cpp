#include <QApplication>
#include <cstdio>
#include <string>

#include "app/display_check.h"

#include "posix/posix_serial_port.h"
#include "posix/posix_data_files.h"
#include "window/monitor_command_line.h"
#include "app/monitor_program.h"

int main(int argc, char** argv) {
    // Before the toolkit starts: without a display it would abort.
    if (const auto status = vx::answer_without_window(argc, argv)) return *status;
    if (const std::string problem = vx::display_problem(argc, argv); !problem.empty()) {
        std::fprintf(stderr, "vx350-monitor: %s\n", problem.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    vx::PosixSerialPort port;
    vx::PosixDataFiles files;
    return vx::run_monitor_program(port, files);
}
