// Renders the real windows, offscreen, in their main states into PNG files:
// the monitor's core on the Qt windows, with the simulated meter in-process
// and time moved on tick by tick, so every picture comes out the same.
// Usage: window_states OUTPUT_FOLDER ICON_FOLDER
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <cstdio>
#include <functional>
#include <memory>

#include "desktop/monitor_ui.h"
#include "desktop/numeric_field.h"
#include "desktop/trend_window.h"
#include "tests/support/fakes.h"
#include "tests/support/fixed_time_zone.h"
#include "tests/support/manual_trend_clock.h"
#include "tests/support/simulated_port.h"
#include "window/colours.h"
#include "window/control_ids.h"

namespace {

using vx::sim::MeterMode;
using vx::sim::SimOptions;

constexpr int64_t kTickMs = 100;
constexpr int kCentralEurope = 3600;

// One run of the monitor from its start, against a meter set up by `options`.
class Scene {
public:
    Scene(const SimOptions& options, const QString& icons)
        : port_(options), ui_(QStringList{icons}, files_, trendClock_, zone_) {
        session_->addObserver(ui_.observer());
        presenter_.start();
        // Time moves on only by the scene's ticks.
        ui_.setAttribute(vx::TICK_TIMER, vx::ATTR_ENABLED, 0);
        ui_.showWindow();
    }
    ~Scene() { ui_.discardWindow(); }

    void run(int64_t ms) {
        for (int64_t t = 0; t < ms; t += kTickMs) {
            port_.advance(kTickMs);
            trendClock_.advance(kTickMs);
            presenter_.controlEvent(vx::TICK_TIMER, vx::EVENT_TIMER_TICK, 0, 0);
        }
    }
    // Runs on until `shown` holds, for at most `ms`.
    bool runUntil(const std::function<bool()>& shown, int64_t ms) {
        for (int64_t t = 0; t < ms && !shown(); t += kTickMs) run(kTickMs);
        return shown();
    }
    void click(int control) { static_cast<QAbstractButton*>(ui_.widget(control))->click(); }
    void enter(int control, double value) {
        auto* field = dynamic_cast<vx::NumericField*>(ui_.widget(control));
        field->setValue(value);
        field->onCommit();
    }
    void pressTriggerKey() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QApplication::sendEvent(ui_.window(), &press);
    }
    QString image(int control) const { return ui_.imageFile(control); }
    // The reading display's magnitude in mT; 0 when it shows none.
    double reading() const { return ui_.widget(vx::DISPLAY_READING)->property("text").toString().toDouble(); }
    bool lit(int control, int rgb) const {
        return ui_.widget(control)->palette().color(QPalette::WindowText) == QColor::fromRgb(static_cast<QRgb>(rgb));
    }

    void openTrend() { ui_.trend().open(); }

    bool save(const QString& file) { return saveWindow(*ui_.window(), file); }
    bool saveTrend(const QString& file) { return saveWindow(*ui_.trend().window(), file); }

private:
    static bool saveWindow(QWidget& window, const QString& file) {
        QApplication::processEvents();
        const bool saved = window.grab().save(file);
        std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
        return saved;
    }

    vx::test::SimulatedPort port_;
    vx::test::MemoryFiles files_;
    vx::test::ManualTrendClock trendClock_;
    vx::test::FixedTimeZone zone_{kCentralEurope};
    vx::MonitorUi ui_;
    vx::test::FixedClock clock_;
    vx::test::FakeLauncher launcher_;
    // On the heap: a file's samples live in it.
    std::unique_ptr<vx::Session> session_ = std::make_unique<vx::Session>(vx::SessionServices{port_, clock_, files_});
    vx::WindowPresenter presenter_{*session_, ui_, files_, launcher_};
};

SimOptions meter(MeterMode mode, double milliTesla) {
    SimOptions options;
    options.mode = mode;
    options.fixedMilliTesla = milliTesla;
    return options;
}

// Judgment on, by magnitude, between the two limits given.
void judge_between(Scene& scene, double minimum, double maximum) {
    scene.click(vx::CHECK_JUDGMENT);
    scene.enter(vx::NUM_MIN, minimum);
    scene.enter(vx::NUM_MAX, maximum);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_states OUTPUT_FOLDER ICON_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString icons = QString::fromLocal8Bit(argv[2]);
    bool ok = true;

    {
        SimOptions off;
        off.startOn = false;
        Scene scene(off, icons);
        scene.run(1500);
        ok &= scene.save(out.filePath("meter-off.png"));
        scene.click(vx::SW_POWER);
        scene.run(1000);
        ok &= scene.save(out.filePath("loading.png"));
    }
    {
        Scene scene(meter(MeterMode::DcX1, 123.4), icons);
        scene.run(1500);
        ok &= scene.save(out.filePath("dc-x1-reading-n.png"));
    }
    {
        Scene scene(meter(MeterMode::Ac, 236.8), icons);
        scene.run(1500);
        ok &= scene.save(out.filePath("ac-reading.png"));
    }
    {
        Scene scene(meter(MeterMode::DcX10, -45.67), icons);
        scene.run(1000);
        scene.enter(vx::NUM_RECORD_CYCLE, 0.1);
        scene.click(vx::SW_RECORD);
        scene.run(4000);
        // The title blinks while the run goes on: caught while it is red.
        ok &= scene.runUntil([&] { return scene.lit(vx::TITLE_RECORD, vx::kRed); }, 1000);
        ok &= scene.save(out.filePath("recording.png"));
    }
    {
        Scene scene(meter(MeterMode::DcX1, 87.5), icons);
        scene.run(1000);
        judge_between(scene, 10, 50);
        scene.click(vx::SW_TRIGGER);
        scene.run(500);
        scene.pressTriggerKey();
        ok &= scene.save(out.filePath("trigger-ng.png"));
    }
    {
        Scene scene(meter(MeterMode::DcX1, 87.5), icons);
        scene.run(1000);
        judge_between(scene, 80, 20);
        // The alarm blinks: caught while it is lit.
        ok &= scene.runUntil([&] { return scene.image(vx::PICTURE_LIMITS_ALARM).endsWith("limits-crossed.png"); }, 2000);
        ok &= scene.save(out.filePath("crossed-limits.png"));
    }
    {
        // The moving magnet for a minute, judged between two limits: MODE
        // once, a recording, and a capture whenever a magnet is near, at
        // most every four seconds.
        Scene scene(SimOptions{}, icons);
        scene.run(1000);
        judge_between(scene, 100, 1500);
        scene.click(vx::SW_TRIGGER);
        scene.openTrend();
        int64_t sinceCapture = 0;
        for (int64_t ms = 0; ms < 60'000; ms += kTickMs, sinceCapture += kTickMs) {
            scene.run(kTickMs);
            if (ms == 10'000) scene.click(vx::SW_MODE);
            if (ms == 25'000) scene.click(vx::SW_RECORD);
            if (sinceCapture >= 4000 && scene.reading() > 100) {
                scene.pressTriggerKey();
                sinceCapture = 0;
            }
        }
        ok &= scene.saveTrend(out.filePath("trend.png"));
    }
    return ok ? 0 : 1;
}
