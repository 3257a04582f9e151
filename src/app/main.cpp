/*
 * Runs the monitor program on a Qt serial port and the POSIX data files.
 */
#include <QApplication>

#include "platform/posix_data_files.h"
#include "platform/qt/monitor_program.h"
#include "platform/qt/qt_serial_port.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::QtSerialPort com;
    vx::PosixDataFiles files;
    return vx::run_monitor_program(com, files);
}
