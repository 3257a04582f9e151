#include <QApplication>

#include "platform/posix_data_files.h"
#include "platform/posix/posix_serial_port.h"
#include "program/monitor_program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::PosixSerialPort port;
    vx::PosixDataFiles files;
    return vx::run_monitor_program(port, files);
}
