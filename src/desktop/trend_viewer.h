#pragma once
// The trend window beside the meter's window: opened with Ctrl+T or a double
// click on the reading display, made at its first opening, and drawn once a
// second, after a tick, only while it is open.
#include <QObject>
#include <memory>

#include "record/data_files.h"
#include "trend/local_time_zone.h"
#include "trend/trend_feed.h"
#include "window/data_viewer.h"
#include "window/launcher.h"

#include <QByteArray>

class QWidget;

namespace vx {

class TrendWindow;

inline constexpr const char* kTrendHint = "Double-click or Ctrl+T: trend view";

class TrendViewer : public QObject, public TrendView, public DataViewer {
public:
    TrendViewer(const TrendFeed& feed, DataFiles& files, const LocalTimeZone& zone, Launcher& launcher);
    ~TrendViewer() override;

    // The ways to open the trend from the meter's window; the reading's tooltip ends with them.
    void attach(QWidget& meterWindow, QWidget& readingDisplay);
    // Shown up to date, in front.
    void open();
    // Gone with everything it held on screen, as when the program ends.
    void close();
    // Where the window is on the screen, as Qt saves a geometry; empty while it was never made.
    QByteArray place() const;
    // Where the window goes when it is made.
    void setPlace(const QByteArray& place) { place_ = place; }
    // Null while not made.
    TrendWindow* window() const { return window_.get(); }

    void showLatest() override;
    // In a window of its own beside the meter's, gone with it.
    void viewDataFile(const std::string& path) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSettings();
    void draw();

    const TrendFeed& feed_;
    DataFiles& files_;
    const LocalTimeZone& zone_;
    Launcher& launcher_;
    QWidget* meterWindow_ = nullptr;
    std::unique_ptr<TrendWindow> window_;
    int ticksSinceDrawn_ = 0;
    QByteArray place_;
};

}  // namespace vx
