#pragma once
// The windows with charts (the trend, a data file's trend, the captures) are
// made by the charts module, loaded at the first of them: the meter's window
// starts without Qt Charts and OpenGL. The program calls them through their
// virtual members only.
#include <QString>
#include <string>
#include <vector>

#include "quality/lot_capture.h"
#include "record/data_files.h"
#include "trend/local_time_zone.h"
#include "trend/trend_history.h"
#include "window/launcher.h"

class QWidget;

namespace vx {

class CapturesWindow;
class DataFileWindow;
class TrendWindow;

struct ChartWindowMakers {
    TrendWindow* (*trend)(const TrendHistory& history, DataFiles& files, const LocalTimeZone& zone,
                          Launcher& launcher);
    CapturesWindow* (*captures)(const std::vector<LotCapture>& captures, DataFiles& files);
    // As open_data_file_window().
    DataFileWindow* (*dataFile)(const QString& path, DataFiles& files, const LocalTimeZone& zone,
                                Launcher& launcher, QWidget* parent);
};

// The module's makers, loaded at the first call. Null when the module cannot
// be loaded, after a message box on `parent` (may be null) that says why.
const ChartWindowMakers* chart_window_makers(QWidget* parent);

// The module's one entry.
inline constexpr const char* kChartsModule = "libvx350-charts.so";
inline constexpr const char* kChartsEntry = "vx_chart_window_makers";

}  // namespace vx
