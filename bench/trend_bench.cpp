// The trend view with a full history (432,000 readings, 24 h at 5 a second):
// one refresh after a reading arrives, one repaint of the window into an
// image, and the text of an export of everything, for each span; then a
// data file of 12,000 samples opened in the viewer, beside its floor.
// Usage: trend_bench [ROUNDS]
// With VX_BENCH_GRAB=FOLDER each span's last repaint is kept there as a PNG,
// to compare the pixels of two builds.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <QTemporaryDir>

#include "desktop/data_file_window.h"
#include "desktop/desktop_launcher.h"
#include "posix/posix_data_files.h"
#include "desktop/trend_window.h"
#include "record/csv_text.h"
#include "record/sample.h"
#include "posix/system_time_zone.h"
#include "tests/support/trend_points.h"
#include "trend/trend_csv.h"

namespace {

using Clock = std::chrono::steady_clock;

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A slow drift with noise, one reading in a thousand a gap, one in 3,000 a
// capture, the mode switched every few hours.
vx::TrendPoint made_up_reading(size_t i, std::mt19937& random) {
    static std::normal_distribution<double> noise(0.0, 0.8);
    static std::uniform_int_distribution<int> chance(0, 2999);
    const int64_t ms = static_cast<int64_t>(i) * 200;
    const uint8_t mode = static_cast<uint8_t>((i / 20'000) % 3);
    const int roll = chance(random);
    if (roll < 3) return vx::test::over_range(ms, mode);
    vx::TrendPoint point = vx::test::reading(ms, 80.0 * std::sin(double(i) / 30'000.0) + noise(random), mode);
    if (roll == 3) point = vx::test::captured(point, point.value > 0 ? vx::Verdict::Ok : vx::Verdict::Ng);
    return point;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    vx::TrendHistory history;
    std::mt19937 random(350);
    size_t next = 0;
    while (next < history.capacity()) history.append(made_up_reading(next++, random));

    vx::PosixDataFiles files;
    vx::SystemTimeZone zone;
    vx::DesktopLauncher launcher;
    vx::TrendWindow window(history, files, zone, launcher);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    auto* span = window.findChild<QComboBox*>();

    std::printf("%zu readings in the history, window %dx%d, %d rounds, median ms\n", history.size(), window.width(),
                window.height(), rounds);
    std::printf("%-8s %10s %10s %10s\n", "span", "readings", "refresh", "repaint");
    for (int choice = 0; choice < span->count(); ++choice) {
        span->setCurrentIndex(choice);
        QApplication::processEvents();
        std::vector<double> refreshes, repaints;
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        for (int round = 0; round < rounds; ++round) {
            history.append(made_up_reading(next++, random));
            Clock::time_point start = Clock::now();
            window.refresh();
            refreshes.push_back(millis_since(start));

            start = Clock::now();
            QPainter painter(&image);
            window.render(&painter);
            painter.end();
            repaints.push_back(millis_since(start));
        }
        if (const char* grab = std::getenv("VX_BENCH_GRAB"))
            image.save(QString("%1/trend-%2.png").arg(grab).arg(choice));
        // The choices come in the order of TrendSpan.
        const size_t shown = history.within(static_cast<vx::TrendSpan>(choice)).size();
        std::printf("%-8s %10zu %10.2f %10.2f\n", qPrintable(span->itemText(choice)), shown, median(refreshes),
                    median(repaints));
    }

    std::vector<double> exports;
    size_t bytes = 0;
    for (int round = 0; round < std::min(rounds, 3); ++round) {
        const Clock::time_point start = Clock::now();
        bytes = vx::trend_csv_text(history, history.within(vx::TrendSpan::All), zone).size();
        exports.push_back(millis_since(start));
    }
    std::printf("export text of all readings: %.1f ms, %.1f MB\n", median(exports), bytes / 1e6);

    // A full file of a run at 0.1 s with judgment on, a capture now and then.
    QTemporaryDir folder;
    const std::string path = folder.filePath("T0315A00.csv").toStdString();
    vx::FileSettings settings;
    settings.run = vx::RunSettings{0.1f, false};
    settings.judgment.on = true;
    settings.judgment.minimum = 10.0f, settings.judgment.maximum = 50.0f;
    std::vector<int32_t> samples;
    for (int i = 0; i < 12'000; ++i)
        samples.push_back(vx::encode_sample(vx::Sample{static_cast<int32_t>(300 + 200 * std::sin(i / 500.0)), false,
                                                       i % 1000 == 0, false}));
    std::string error;
    files.writeWhole(path, vx::data_file_text(settings, vx::LocalTime{2026, 12, 15, 9, 5, 0}, samples), error);
    std::vector<double> opens;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        vx::DataFileWindow* viewer =
            vx::open_data_file_window(QString::fromStdString(path), files, zone, launcher, nullptr);
        QApplication::processEvents();
        opens.push_back(millis_since(start));
        if (!viewer) return std::printf("the data file did not open: %s\n", error.c_str()), 1;
        delete viewer;
    }
    std::printf("a data file of 12,000 samples opened in the viewer and shown: %.1f ms (floor 300 ms)\n",
                median(opens));
    return 0;
}
