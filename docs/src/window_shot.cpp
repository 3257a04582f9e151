// Runs the monitor on a pseudo-terminal and saves a picture of its window.
// Usage: window_shot OUTPUT.png DATA_DIR
#include <fcntl.h>
#include <stdlib.h>

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "platform/posix_data_files.h"
#include "platform/qt/monitor_program.h"
#include "platform/qt/qt_serial_port.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_shot OUTPUT.png DATA_DIR\n");
        return 2;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("window_shot: pseudo-terminal");
        return 1;
    }
    setenv("VX350_PORT", ptsname(master), 1);

    bool saved = false;
    QTimer shot;
    QObject::connect(&shot, &QTimer::timeout, &shot, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowTitle() != "VX-350lab") continue;
            saved = window->grab().save(argv[1]);
            window->close();
        }
    });
    shot.start(200);

    vx::QtSerialPort com;
    vx::PosixDataFiles files(argv[2]);
    vx::run_monitor_program(com, files);
    if (!saved) std::fprintf(stderr, "window_shot: no picture of the window was saved\n");
    return saved ? 0 : 1;
}
