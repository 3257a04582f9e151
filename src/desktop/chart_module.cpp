// The entry of the charts module (see chart_windows.h).
#include "desktop/captures_window.h"
#include "desktop/chart_windows.h"
#include "desktop/data_file_window.h"
#include "desktop/trend_window.h"

namespace {

vx::TrendWindow* make_trend(const vx::TrendHistory& history, vx::DataFiles& files, const vx::LocalTimeZone& zone,
                            vx::Launcher& launcher) {
    return new vx::TrendWindow(history, files, zone, launcher);
}

vx::CapturesWindow* make_captures(const std::vector<vx::LotCapture>& captures, vx::DataFiles& files) {
    // Made without a parent, so the caller owns the window and must delete it.
    return new vx::CapturesWindow(captures, files);
}

// Filled by position: the order must match the members of ChartWindowMakers.
constexpr vx::ChartWindowMakers kMakers{make_trend, make_captures, vx::open_data_file_window};

}  // namespace

// C linkage keeps the name unmangled, so it can be found as kChartsEntry.
extern "C" __attribute__((visibility("default"))) const vx::ChartWindowMakers* vx_chart_window_makers() {
    return &kMakers;
}
