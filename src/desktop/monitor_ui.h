#pragma once
// The monitor's windows on Qt: the meter's window built from the table, and
// the trend view beside it, fed by what the session tells.
#include <functional>

#include "desktop/captures_viewer.h"
#include "desktop/qt_ui.h"
#include "desktop/trend_viewer.h"
#include "trend/trend_feed.h"
#include "trend/trend_history.h"

namespace vx {

class MonitorUi : public QtUi {
public:
    // Exports of the trend go to `files`' data directory unless the user picks another.
    // Data files opened in the viewer offer `launcher`'s spreadsheet program.
    MonitorUi(QStringList imageFolders, DataFiles& files, TrendClock& clock, const LocalTimeZone& zone,
              Launcher& launcher);

    // For the session to tell: the trend's feed.
    SessionObserver& observer() { return feed_; }
    TrendFeed& trendFeed() { return feed_; }
    const TrendHistory& trendHistory() const { return history_; }
    TrendViewer& trend() { return viewer_; }
    CapturesViewer& captures() { return captures_; }

    // Once the window is made and the presenter has set the session up, just before it shows.
    std::function<void()> beforeShow;
    // Before the window and its companions go.
    std::function<void()> beforeDiscard;
    int showWindow() override;

    // With the ways to open the trend.
    int loadWindow() override;
    // The trend window goes with the meter's.
    void discardWindow() override;

private:
    TrendHistory history_;
    TrendFeed feed_;
    TrendViewer viewer_;
    CapturesViewer captures_;
};

}  // namespace vx
