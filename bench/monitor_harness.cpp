// The monitor as main() runs it, on the real backends and the port VX350_PORT
// names, with a benchmark's hands on its window.
// Usage: monitor_harness startup DATA_DIR | record SECONDS DATA_DIR | idle SECONDS DATA_DIR
// Prints "shown NS" (monotonic clock) once the window is on screen; startup
// then closes it. record waits for the meter to finish loading, starts a
// periodic run at 0.1 s, prints "cpu SECONDS" and "wakeups N" for the SECONDS
// that follow, stops the run, which writes its file to DATA_DIR, and closes
// the window. idle does the same without a run: the meter only streams.
// With VX_BENCH_TREND=1 it first opens the trend window, as a double click on
// the reading does.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "child_program.h"
#include "posix/posix_data_files.h"
#include "app/monitor_program.h"
#include "desktop/font_warmup.h"
#include "desktop/numeric_field.h"
#include "posix/posix_serial_port.h"
#include "window/control_ids.h"
#include "window/window_table.h"
#include "window_shown.h"

namespace {

constexpr int kLoadingWaitMs = 10000;
constexpr int kPollMs = 50;

// The widget of a control, found where the window table puts it.
template <class Widget>
Widget* control(QWidget& window, int id) {
    for (const auto& d : vx::window_table()) {
        if (d.id != id) continue;
        const QRect place(d.left, d.top, d.width, d.height);
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* widget = dynamic_cast<Widget*>(child); widget && child->geometry() == place) return widget;
    }
    return nullptr;
}

// True when the trend window is open after it.
bool open_trend(QWidget& window) {
    auto* reading = control<QLabel>(window, vx::DISPLAY_READING);
    if (!reading) return false;
    const QPointF inside(reading->width() / 2.0, reading->height() / 2.0);
    QMouseEvent click(QEvent::MouseButtonDblClick, inside, reading->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(reading, &click);
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (shown->windowTitle() == "Trend" && shown->isVisible()) return true;
    return false;
}

class MeasuredSpan : public QObject {
public:
    MeasuredSpan(QWidget& window, int seconds, bool recording)
        : window_(window), runMs_(seconds * 1000), recording_(recording) {
        waited_.start();
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { startWhenLoaded(); });
        poll_.start(kPollMs);
    }
    bool done() const { return done_; }

private:
    // The record button is dimmed until the meter has finished loading.
    void startWhenLoaded() {
        auto* record = control<QAbstractButton>(window_, vx::SW_RECORD);
        auto* cycle = control<vx::NumericField>(window_, vx::NUM_RECORD_CYCLE);
        if (!record || !cycle) return fail("the record button or the cycle field is not in the window");
        if (!record->isEnabled()) {
            if (waited_.elapsed() > kLoadingWaitMs) fail("the meter did not finish loading");
            return;
        }
        poll_.stop();
        if (recording_) {
            cycle->setValue(0.1);
            cycle->onCommit();
            record->click();
        }
        span_ = vx::bench::Span{};
        QTimer::singleShot(runMs_, Qt::PreciseTimer, this, [this, record] {
            span_.print();
            if (recording_) record->click();
            done_ = true;
            window_.close();
        });
    }
    void fail(const char* why) {
        std::fprintf(stderr, "monitor_harness: %s\n", why);
        poll_.stop();
        window_.close();
    }

    QWidget& window_;
    int runMs_;
    bool recording_;
    QTimer poll_;
    QElapsedTimer waited_;
    vx::bench::Span span_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    vx::bench::mark("main");
    vx::FontWarmup fonts;
    QApplication app(argc, argv);
    fonts.wait();
    vx::bench::mark("app");
    const bool startup = vx::bench::started_as(argc, argv, "startup", 1);
    const bool record = vx::bench::started_as(argc, argv, "record", 2);
    const bool idle = vx::bench::started_as(argc, argv, "idle", 2);
    if (!startup && !record && !idle) {
        std::fprintf(stderr,
                     "usage: monitor_harness startup DATA_DIR | record SECONDS DATA_DIR | idle SECONDS DATA_DIR\n");
        return 2;
    }

    std::unique_ptr<MeasuredSpan> run;
    vx::bench::WindowShown shown([&](QWidget& window) {
        vx::bench::mark("shown");
        const char* trend = std::getenv("VX_BENCH_TREND");
        if (startup) {
            window.close();
        } else if (trend && std::strcmp(trend, "1") == 0 && !open_trend(window)) {
            std::fprintf(stderr, "monitor_harness: the trend window did not open\n");
            window.close();
        } else {
            run = std::make_unique<MeasuredSpan>(window, std::atoi(argv[2]), record);
        }
    });

    vx::PosixSerialPort com;
    vx::PosixDataFiles files(argv[argc - 1]);
    const int status = vx::run_monitor_program(com, files);
    if (!startup && !(run && run->done())) return 1;
    return status;
}
