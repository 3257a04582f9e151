// Runs the monitor and saves a picture of its window after a while. The
// monitor talks to VX350_PORT when set (the simulated meter, say), else to a
// pseudo-terminal that nobody plays.
// Usage: window_shot OUTPUT.png DATA_DIR [SECONDS]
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

namespace {

bool use_bare_pseudo_terminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    return setenv("VX350_PORT", ptsname(master), 1) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: window_shot OUTPUT.png DATA_DIR [SECONDS]\n");
        return 2;
    }
    const char* port = getenv("VX350_PORT");
    if ((!port || !*port) && !use_bare_pseudo_terminal()) {
        std::perror("window_shot: pseudo-terminal");
        return 1;
    }

    bool saved = false;
    QTimer shot;
    shot.setSingleShot(true);
    QObject::connect(&shot, &QTimer::timeout, &shot, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowTitle() != "VX-350lab") continue;
            saved = window->grab().save(argv[1]);
            window->close();
        }
    });
    shot.start(argc == 4 ? static_cast<int>(atof(argv[3]) * 1000) : 200);

    vx::QtSerialPort com;
    vx::PosixDataFiles files(argv[2]);
    vx::run_monitor_program(com, files);
    if (!saved) std::fprintf(stderr, "window_shot: no picture of the window was saved\n");
    return saved ? 0 : 1;
}
