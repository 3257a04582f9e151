#pragma once
// The Captures window beside the meter's window: opened with Ctrl+K or a
// double click on the captured reading, made at its first opening. It keeps
// every capture the session tells of, open or not.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "record/data_files.h"
#include "session/session_events.h"

#include <QByteArray>

class QWidget;

namespace vx {

class CapturesWindow;

inline constexpr const char* kCapturesHint = "Double-click or Ctrl+K: captures";

class CapturesViewer : public QObject, public SessionObserver {
public:
    explicit CapturesViewer(DataFiles& files);
    ~CapturesViewer() override;

    void attach(QWidget& meterWindow, QWidget& captureDisplay);
    // Shown up to date, in front.
    void open();
    void close();
    // Where the window is on the screen, as Qt saves a geometry; empty while it was never made.
    QByteArray place() const;
    // Where the window goes when it is made.
    void setPlace(const QByteArray& place) { place_ = place; }
    // Null while not made.
    CapturesWindow* window() const { return window_.get(); }
    const std::vector<ResultRecord>& captures() const { return captures_; }

    void captureJudged(const ResultRecord& record) override;
    void nextPartChanged(std::string_view part) override;

    // The user gave the next part.
    std::function<void(std::string)> onNextPart;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DataFiles& files_;
    std::vector<ResultRecord> captures_;
    std::string nextPart_;
    std::unique_ptr<CapturesWindow> window_;
    QByteArray place_;
};

}  // namespace vx
