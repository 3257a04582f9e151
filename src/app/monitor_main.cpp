#include <QApplication>

#include "platform/posix_data_files.h"
#include "platform/qt/qt_serial_port.h"
#include "program/monitor_program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::QtSerialPort port;
    vx::PosixDataFiles files;
    return vx::run_monitor_program(port, files);
}
