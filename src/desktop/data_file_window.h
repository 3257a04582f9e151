#pragma once
// A recorded data file in the trend's window: its samples at their times,
// captures with their verdicts, its limits and statistics, zoom and hover as
// in the live trend. A file damaged part way shows what is whole before the
// damage and names the line at fault.
#include <QString>

#include "desktop/trend_window.h"
#include "record/data_file_reader.h"

namespace vx {

// The history is made before the window that looks at it.
struct HeldHistory {
    TrendHistory history;
};

// No Q_OBJECT: the meta-object system wants the QObject base first.
class DataFileWindow : private HeldHistory, public TrendWindow {
public:
    // `startWallMs`: the file's start time in ms since the Unix epoch.
    DataFileWindow(const QString& path, const DataFileRead& file, int64_t startWallMs, DataFiles& files,
                   const LocalTimeZone& zone, Launcher& launcher, QWidget* parent = nullptr);

    const TrendHistory& fileHistory() const { return history; }

private:
    void openInSpreadsheet();

    QString path_;
};

// Reads the file at `path` and shows it in a window of its own that goes
// when closed, or with `parent`. A file that cannot be read, or whose header
// is not whole, is told in a message and opens no window: null then.
DataFileWindow* open_data_file_window(const QString& path, DataFiles& files, const LocalTimeZone& zone,
                                      Launcher& launcher, QWidget* parent);

}  // namespace vx
