#include "desktop/captures_window.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/csv_export.h"
#include "record/capture_statistics.h"

namespace vx {
namespace {

const QStringList kListColumns{"Time", "Part", "Value (mT)", "Pole", "Verdict"};
const QStringList kStatisticsColumns{"Mode", "Count", "OK", "NG", "Yield %", "Mean", "SD", "Min", "Max", "Cp", "Cpk"};

QString text(const std::string& s) { return QString::fromStdString(s); }

QStringList figures_of(const ModeStatistics& s) {
    const int d = s.digits + 1;  // a mean and a spread say a digit more than one reading
    return {text(std::string(s.mode)),
            QString::number(s.count),
            QString::number(s.ok),
            QString::number(s.ng),
            text(figure_text(s.yieldPercent, 1)),
            text(figure_text(s.mean, d)),
            text(figure_text(s.standardDeviation, d)),
            text(figure_text(s.minimum, s.digits)),
            text(figure_text(s.maximum, s.digits)),
            text(figure_text(s.cp, 2)),
            text(figure_text(s.cpk, 2))};
}

QLineSeries* vertical_line(double x, double top, const QString& name) {
    auto* line = new QLineSeries;
    line->setName(name);
    line->append(x, 0.0);
    line->append(x, top);
    QPen pen(Qt::red);
    pen.setWidth(2);
    pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    return line;
}

}  // namespace

CapturesWindow::CapturesWindow(const std::vector<ResultRecord>& captures, DataFiles& files, QWidget* parent)
    : QWidget(parent, Qt::Window), captures_(captures), files_(files) {
    setWindowTitle("Captures");
    nextPart_ = new QLineEdit;
    nextPart_->setObjectName("nextPart");
    nextPart_->setPlaceholderText("none");
    nextPart_->setToolTip("The part ID the next capture takes; a number at its end counts up after each capture.");
    export_ = new QPushButton("Export…");
    list_ = new QTreeWidget;
    list_->setObjectName("captureList");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(kListColumns);
    statistics_ = new QTableWidget(0, static_cast<int>(kStatisticsColumns.size()));
    statistics_->setObjectName("captureStatistics");
    statistics_->setHorizontalHeaderLabels(kStatisticsColumns);
    statistics_->verticalHeader()->hide();
    statistics_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statistics_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    overRangeNote_ = new QLabel;
    overRangeNote_->setObjectName("overRangeNote");
    histogram_ = new QChartView;
    histogram_->setObjectName("captureHistogram");
    histogram_->setMinimumHeight(220);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel("Next part:"));
    bar->addWidget(nextPart_, 1);
    bar->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(list_, 2);
    layout->addWidget(statistics_, 1);
    layout->addWidget(overRangeNote_);
    layout->addWidget(histogram_, 2);
    resize(760, 640);

    connect(nextPart_, &QLineEdit::editingFinished, this, [this] {
        nextPart_->setModified(false);
        if (onNextPart) onNextPart(nextPart_->text().toStdString());
    });
    connect(export_, &QPushButton::clicked, this, [this] { exportList(); });
    refresh();
}

// A visible window is closed in QWidget's destructor, after ours: the field's
// focus-out must not reach a half-destroyed window.
CapturesWindow::~CapturesWindow() { disconnect(nextPart_, nullptr, this, nullptr); }

void CapturesWindow::refresh() {
    showList();
    showStatistics();
    showHistogram();
    export_->setEnabled(!captures_.empty());
}

void CapturesWindow::showNextPart(const std::string& part) {
    // What the user is typing stays until it is given.
    if (!nextPart_->isModified()) nextPart_->setText(text(part));
}

void CapturesWindow::showList() {
    list_->clear();
    for (auto it = captures_.rbegin(); it != captures_.rend(); ++it) {
        const std::string value = it->reading.overRange ? "over range" : value_text(it->reading);
        list_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{text(iso_time_text(it->time)), text(it->part), text(value),
                        text(field_text(*it, RecordField::Pole)), text(std::string(verdict_name(it->verdict)))}));
    }
}

void CapturesWindow::showStatistics() {
    const std::vector<ModeStatistics> all = capture_statistics(captures_);
    statistics_->setRowCount(static_cast<int>(all.size()));
    int overRange = 0;
    for (int row = 0; row < static_cast<int>(all.size()); ++row) {
        const QStringList figures = figures_of(all[static_cast<size_t>(row)]);
        for (int column = 0; column < figures.size(); ++column)
            statistics_->setItem(row, column, new QTableWidgetItem(figures[column]));
        overRange += all[static_cast<size_t>(row)].overRange;
    }
    overRangeNote_->setVisible(overRange > 0);
    overRangeNote_->setText(QString("%1 over range: counted NG, left out of mean, SD, min and max.").arg(overRange));
}

// The mode of the newest capture: one mode's values share one axis.
void CapturesWindow::showHistogram() {
    auto* chart = new QChart;
    chart->legend()->setVisible(false);
    if (!captures_.empty()) {
        const std::string_view mode = mode_log_name(captures_.back().reading.mode);
        const Histogram histogram = capture_histogram(captures_, mode);
        chart->setTitle(QString("Values in %1 (mT)").arg(QString::fromUtf8(mode.data(), mode.size())));
        if (!histogram.counts.empty()) {
            auto* outline = new QLineSeries(chart);  // an area series does not own its line
            int top = 1;
            for (size_t i = 0; i < histogram.counts.size(); ++i) {
                const double left = histogram.start + histogram.binWidth * static_cast<double>(i);
                outline->append(left, 0);
                outline->append(left, histogram.counts[i]);
                outline->append(left + histogram.binWidth, histogram.counts[i]);
                outline->append(left + histogram.binWidth, 0);
                top = std::max(top, histogram.counts[i]);
            }
            auto* bars = new QAreaSeries(outline);
            bars->setBrush(QColor(70, 110, 190));
            chart->addSeries(bars);
            auto* x = new QValueAxis;
            x->setRange(histogram.start, histogram.start + histogram.binWidth * histogram.counts.size());
            auto* y = new QValueAxis;
            y->setRange(0, top + 1);
            y->setLabelFormat("%d");
            chart->addAxis(x, Qt::AlignBottom);
            chart->addAxis(y, Qt::AlignLeft);
            bars->attachAxis(x);
            bars->attachAxis(y);
            const ResultRecord& latest = captures_.back();
            if (latest.judgment != JudgmentKind::Off) {
                for (const auto& [limit, name] : {std::pair{latest.lower, "lower"}, std::pair{latest.upper, "upper"}}) {
                    QLineSeries* line = vertical_line(limit, top + 1, name);
                    chart->addSeries(line);
                    line->attachAxis(x);
                    line->attachAxis(y);
                }
            }
        }
    }
    QChart* old = histogram_->chart();
    histogram_->setChart(chart);
    delete old;
}

void CapturesWindow::exportList() {
    if (captures_.empty()) return;
    export_csv(this, files_, "Export captures", "captures.csv", "The captures", [this] {
        std::string bytes = csv_header(record_fields());
        for (const ResultRecord& record : captures_) bytes += csv_line(record, record_fields());
        return bytes;
    });
}

}  // namespace vx
