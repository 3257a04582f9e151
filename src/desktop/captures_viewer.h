#pragma once
// The Captures window beside the meter's window: opened with Ctrl+K or a
// double click on the captured reading, made at its first opening. It keeps
// every capture the session tells of, open or not, with the lot it was
// taken in: a recording or "New lot" starts a lot.
#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quality/lot_capture.h"
#include "quality/verdict_context.h"
#include "record/data_files.h"
#include "session/session_events.h"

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
    bool isOpen() const;
    // Where the window is on the screen, as Qt saves a geometry; empty while it was never made.
    QByteArray place() const;
    // Where the window goes when it is made.
    void setPlace(const QByteArray& place) { place_ = place; }
    // Null while not made.
    CapturesWindow* window() const { return window_.get(); }
    const std::vector<LotCapture>& captures() const { return captures_; }

    // Captures from now on form a lot of that name (empty: numbered).
    void startLot(std::string name);
    const std::string& lot() const { return lot_; }
    // Empty, or what is wrong with the context: a calibration past due on `today`.
    std::string setContext(VerdictContext context, const LocalTime& today);
    const VerdictContext& context() const { return context_; }

    void captureJudged(const ResultRecord& record) override;
    void nextPartChanged(std::string_view part) override;
    void runStarted(const RunSettings& settings) override;

    // The user gave the next part.
    std::function<void(std::string)> onNextPart;
    // Enter in the next part: capture with this ID; false when the trigger is not armed.
    std::function<bool(std::string)> onCaptureWith;
    // The lot, the operator, the meter or its calibration date changed: what every record carries from now on.
    std::function<void(RecordContext)> onRecordContext;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNotice(std::string notice);
    void tellRecordContext();

    DataFiles& files_;
    QWidget* meterWindow_ = nullptr;
    std::vector<LotCapture> captures_;
    std::string nextPart_;
    std::string lot_;
    int lotNumber_ = 1;
    VerdictContext context_;
    std::string notice_;
    std::unique_ptr<CapturesWindow> window_;
    QByteArray place_;
};

}  // namespace vx
