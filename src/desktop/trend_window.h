#pragma once
// The trend view: a window of its own beside the meter's, showing the
// history of readings. It only looks at the history; the owner appends the
// readings and calls refresh(), so nothing here wakes by itself.
#include <QWidget>
#include <optional>
#include <utility>

#include "record/data_files.h"
#include "trend/local_time_zone.h"
#include "trend/trend_history.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace vx {

class TrendChart;

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // Exports go to `files`' data directory unless the user picks another.
    TrendWindow(const TrendHistory& history, DataFiles& files, const LocalTimeZone& zone, QWidget* parent = nullptr);

    // Draws again when readings arrived since the last drawing; cheap otherwise.
    void refresh();
    // The judgment limits as two horizontal lines; none while judgment is off.
    void setLimits(std::optional<std::pair<double, double>> limits);
    // The running recording's stretch for the second statistics row; none hides the row.
    void setRecordingSpan(std::optional<SteadyRange> span);

private:
    TrendSlice shownSlice() const;
    void redraw();
    void showStatistics(const TrendSlice& shown);
    void exportShown();

    const TrendHistory& history_;
    DataFiles& files_;
    const LocalTimeZone& zone_;
    std::optional<std::pair<double, double>> limits_;
    std::optional<SteadyRange> recordingSpan_;
    uint64_t drawnCount_ = 0;
    int drawnColumns_ = 0;

    QComboBox* span_;
    TrendChart* chart_;
    QFormLayout* statistics_;
    QLabel* shownStatistics_;
    QLabel* recordingStatistics_;
    QPushButton* export_;
};

}  // namespace vx
