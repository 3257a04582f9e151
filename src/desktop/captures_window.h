#pragma once
// The Captures window: the session's captures, newest on top; the part the
// next capture takes, which a barcode scanner may type with its Enter; the
// lot, the operator and the meter; the figures per lot and limit set, and
// the histogram and I-MR chart of one of them. It shows what it is given;
// the owner feeds it.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "quality/lot_capture.h"
#include "quality/verdict_context.h"
#include "record/data_files.h"

class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace vx {

class CapturesWindow : public QWidget {
    Q_OBJECT
public:
    // Exports go to `files`' data directory unless the user picks another.
    CapturesWindow(const std::vector<LotCapture>& captures, DataFiles& files, QWidget* parent = nullptr);
    ~CapturesWindow() override;

    // Virtual, as the program reaches the charts module only through the
    // vtable (chart_windows.h).
    // Everything again from the captures; the charts of the newest capture's group.
    virtual void refresh();
    virtual void showNextPart(const std::string& part);
    virtual void showLot(const std::string& lot);
    virtual void showContext(const VerdictContext& context);
    // Empty: none.
    virtual void showNotice(const std::string& notice);

    // The user typed a next part and left the field.
    std::function<void(std::string)> onNextPart;
    // Enter in the next part: a capture with that ID. False when the trigger is not armed.
    std::function<bool(std::string)> onCaptureWith;
    // "New lot", with the name in the lot field.
    std::function<void(std::string)> onNewLot;
    // The operator, the meter or its calibration date changed, each valid.
    std::function<void(VerdictContext)> onContext;

private:
    void showList();
    void showStatistics();
    void showCharts(int group);
    void exportList();
    void takeContext();

    const std::vector<LotCapture>& captures_;
    DataFiles& files_;
    QLineEdit* nextPart_;
    QLineEdit* lot_;
    QPushButton* newLot_;
    QLineEdit* operator_;
    QLineEdit* meter_;
    QLineEdit* calibrationDue_;
    QLabel* notice_;
    QTreeWidget* list_;
    QTableWidget* statistics_;
    QLabel* overRangeNote_;
    QChartView* histogram_;
    QChartView* individuals_;
    QChartView* movingRange_;
    QPushButton* export_;
    VerdictContext context_;
};

}  // namespace vx
