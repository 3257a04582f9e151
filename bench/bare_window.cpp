// The floors of the program benchmarks: bare Qt Widgets programs that do the
// least the monitor must do.
// Usage: bare_window startup | startup-fair IMAGE | idle SECONDS | busy SECONDS
// startup shows an empty 512 x 384 window; startup-fair shows one with a text
// and the image IMAGE, so it pays the font set-up and an image decoder too.
// Both print "shown NS" (monotonic clock) once the window is on screen and
// end. idle shows the window with a text that a 100 ms precise timer sets
// every 0.2 s, the least visible work of the monitor, and prints "cpu
// SECONDS", "wakeups N" and "ticks N" for the SECONDS that follow. busy
// changes what the monitor's window must change in a run at 0.1 s, in the
// same sizes: a count at every tick (14 px), a reading on 6 ticks in 10 (46 px
// digits, as the meter sends six a second) and a title whose colour flips
// every half second; it prints the same figures.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "child_program.h"
#include "window_shown.h"

int main(int argc, char** argv) {
    vx::bench::mark("main");
    QApplication app(argc, argv);
    vx::bench::mark("app");
    const bool startup = vx::bench::started_as(argc, argv, "startup", 0);
    const bool fair = vx::bench::started_as(argc, argv, "startup-fair", 1);
    const bool busy = vx::bench::started_as(argc, argv, "busy", 1);
    const bool idle = busy || vx::bench::started_as(argc, argv, "idle", 1);
    if (!startup && !fair && !idle) {
        std::fprintf(stderr, "usage: bare_window startup | startup-fair IMAGE | idle SECONDS | busy SECONDS\n");
        return 2;
    }
    const int idleMs = idle ? static_cast<int>(std::atof(argv[2]) * 1000) : 0;

    QWidget window;
    window.resize(512, 384);
    QLabel text(&window);
    QLabel picture(&window);
    if (fair || (idle && !busy)) text.setText("123.4"), text.move(100, 80);
    if (fair) picture.setPixmap(QPixmap(argv[2])), picture.move(240, 20);
    // busy: the count, the reading and the title, at the monitor's sizes and places.
    QLabel count(&window), reading(&window), title("Record", &window);
    if (busy) {
        for (auto [label, pixels] : {std::pair{&count, 14}, std::pair{&reading, 46}, std::pair{&title, 20}}) {
            QFont font = label->font();
            font.setPixelSize(pixels);
            label->setFont(font);
        }
        count.setGeometry(282, 332, 56, 22);
        reading.setGeometry(72, 192, 146, 58);
        reading.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        title.setGeometry(171, 20, 71, 27);
        title.setAutoFillBackground(true);
    }

    long ticks = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        ++ticks;
        if (!busy) {
            if (ticks % 2 == 0 && idle) text.setText(QString::number(ticks % 1000 / 10.0, 'f', 1));
            return;
        }
        count.setText(QString::number(ticks));
        if (ticks * 6 / 10 != (ticks - 1) * 6 / 10) reading.setText(QString::number(ticks % 5000 / 10.0 + 100, 'f', 2));
        if (ticks % 5 == 0) {
            QPalette colours = title.palette();
            colours.setColor(QPalette::WindowText, ticks % 10 == 0 ? Qt::white : Qt::red);
            title.setPalette(colours);
        }
    });
    tick.start();

    std::optional<vx::bench::Span> span;
    vx::bench::WindowShown shown([&](QWidget&) {
        vx::bench::mark("shown");
        if (!idle) return app.quit();
        span.emplace();
        ticks = 0;
        QTimer::singleShot(idleMs, Qt::PreciseTimer, &app, [&] {
            span->print();
            std::printf("ticks %ld\n", ticks);
            app.quit();
        });
    });
    window.show();
    return app.exec();
}
