#pragma once
// The Captures window: the session's captures, newest on top, the part the
// next capture takes, the figures per measuring mode and a histogram of the
// values with the limits. It shows what it is given; the owner feeds it.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "record/result_record.h"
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
    CapturesWindow(const std::vector<ResultRecord>& captures, DataFiles& files, QWidget* parent = nullptr);
    ~CapturesWindow() override;

    // Everything again from the captures.
    void refresh();
    void showNextPart(const std::string& part);

    // The user typed a next part and left the field or pressed Enter.
    std::function<void(std::string)> onNextPart;

private:
    void showList();
    void showStatistics();
    void showHistogram();
    void exportList();

    const std::vector<ResultRecord>& captures_;
    DataFiles& files_;
    QLineEdit* nextPart_;
    QTreeWidget* list_;
    QTableWidget* statistics_;
    QLabel* overRangeNote_;
    QChartView* histogram_;
    QPushButton* export_;
};

}  // namespace vx
