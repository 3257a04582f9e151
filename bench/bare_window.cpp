// The floor of the program benchmarks: a bare Qt Widgets program that shows an
// empty 512 x 384 window and runs a 100 ms timer, as the monitor does.
// Usage: bare_window startup | idle SECONDS
// Prints "shown NS" (monotonic clock) once the window is on screen; startup
// then ends; idle prints "cpu SECONDS" and "ticks N" for the SECONDS that follow.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "child_program.h"
#include "window_shown.h"

int main(int argc, char** argv) {
    vx::bench::mark("main");
    QApplication app(argc, argv);
    vx::bench::mark("app");
    const bool startup = vx::bench::started_as(argc, argv, "startup", 0);
    const bool idle = vx::bench::started_as(argc, argv, "idle", 1);
    if (!startup && !idle) {
        std::fprintf(stderr, "usage: bare_window startup | idle SECONDS\n");
        return 2;
    }
    const int idleMs = idle ? static_cast<int>(std::atof(argv[2]) * 1000) : 0;

    long ticks = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&ticks] { ++ticks; });
    tick.start();

    QWidget window;
    window.resize(512, 384);
    double cpuAtShown = 0;
    vx::bench::WindowShown shown([&](QWidget&) {
        vx::bench::mark("shown");
        if (startup) return app.quit();
        cpuAtShown = vx::bench::cpu_seconds();
        ticks = 0;
        QTimer::singleShot(idleMs, Qt::PreciseTimer, &app, [&] {
            std::printf("cpu %.6f\nticks %ld\n", vx::bench::cpu_seconds() - cpuAtShown, ticks);
            app.quit();
        });
    });
    window.show();
    return app.exec();
}
