#pragma once
// The trend view: a window of its own beside the meter's, showing the
// history of readings. It only looks at the history; the owner appends the
// readings and calls refresh(), so nothing here wakes by itself. Ctrl+O opens
// a recorded data file in a window of the same kind.
#include <QWidget>
#include <optional>
#include <utility>

#include "record/data_files.h"
#include "trend/local_time_zone.h"
#include "trend/trend_feed.h"
#include "trend/trend_history.h"
#include "window/launcher.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace vx {

class SteadyLabel;
class TrendChart;

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // Exports go to `files`' data directory unless the user picks another;
    // data files opened here offer `launcher`'s spreadsheet program.
    TrendWindow(const TrendHistory& history, DataFiles& files, const LocalTimeZone& zone, Launcher& launcher,
                QWidget* parent = nullptr);

    // Virtual, as the program reaches the charts module only through the
    // vtable (chart_windows.h).
    // Draws again when readings arrived since the last drawing; cheap otherwise.
    virtual void refresh();
    // The judgment limits as two horizontal lines; none while judgment is off.
    virtual void setLimits(std::optional<std::pair<double, double>> limits);
    // The running recording's current file for the second statistics row, shown
    // at once for a new file and at the next drawing for a new sample; none hides the row.
    virtual void setRecording(const std::optional<RecordingFigures>& recording);
    // Asks for a data file and opens it in a window of its own.
    void openDataFile();

protected:
    // What each value of the history is to the user, e.g. "readings".
    void setCounted(const char* counted) { counted_ = counted; }
    void showWholeHistory();
    // A line above the chart; empty hides it.
    void setNote(const QString& note, bool problem);
    QHBoxLayout* bar() const { return bar_; }
    DataFiles& files() const { return files_; }
    Launcher& launcher() const { return launcher_; }

private:
    TrendSlice shownSlice() const;
    void redraw();
    void showStatistics(const TrendSlice& shown);
    void showRecording();
    void exportShown();

    const TrendHistory& history_;
    DataFiles& files_;
    const LocalTimeZone& zone_;
    Launcher& launcher_;
    const char* counted_ = "readings";
    std::optional<std::pair<double, double>> limits_;
    std::optional<RecordingFigures> recording_;
    uint64_t drawnCount_ = 0;
    int drawnColumns_ = 0;

    QHBoxLayout* bar_;
    QComboBox* span_;
    QCheckBox* fitValues_;
    QLabel* note_;
    TrendChart* chart_;
    SteadyLabel* hoverReadout_;
    QFormLayout* statistics_;
    SteadyLabel* shownStatistics_;
    SteadyLabel* recordingStatistics_;
    QPushButton* export_;
};

}  // namespace vx
