#include <QApplication>

#include "posix/posix_serial_port.h"
#include "posix/posix_data_files.h"
#include "window/monitor_command_line.h"
#include "app/monitor_program.h"

int main(int argc, char** argv) {
    // Before the toolkit starts: without a display it would abort.
    if (const auto status = vx::answer_without_window(argc, argv)) return *status;
    QApplication app(argc, argv);
    vx::PosixSerialPort port;
    vx::PosixDataFiles files;
    return vx::run_monitor_program(port, files);
}
