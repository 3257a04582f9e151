#include "desktop/trend_window.h"

#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/trend_chart.h"
#include "trend/trend_csv.h"
#include "trend/trend_statistics.h"

namespace vx {
namespace {

struct SpanChoice {
    const char* label;
    TrendSpan span;
};
constexpr SpanChoice kSpanChoices[] = {
    {"1 min", TrendSpan::LastMinute},
    {"5 min", TrendSpan::Last5Minutes},
    {"30 min", TrendSpan::Last30Minutes},
    {"All", TrendSpan::All},
};

QLabel* statistics_label(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

TrendWindow::TrendWindow(const TrendHistory& history, DataFiles& files, const LocalTimeZone& zone, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), files_(files), zone_(zone) {
    setWindowTitle("Trend");
    span_ = new QComboBox;
    for (const SpanChoice& choice : kSpanChoices) span_->addItem(choice.label);
    export_ = new QPushButton("Export…");
    chart_ = new TrendChart;
    shownStatistics_ = statistics_label("shownStatistics");
    recordingStatistics_ = statistics_label("recordingStatistics");

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel("Span:"));
    bar->addWidget(span_);
    bar->addStretch();
    bar->addWidget(export_);
    statistics_ = new QFormLayout;
    statistics_->addRow("Shown:", shownStatistics_);
    statistics_->addRow("Recording:", recordingStatistics_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(chart_, 1);
    layout->addLayout(statistics_);
    resize(900, 560);

    connect(span_, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(export_, &QPushButton::clicked, this, [this] { exportShown(); });
    // A wider or narrower chart needs the line reduced to its new width.
    connect(chart_->chart(), &QChart::plotAreaChanged, this, [this] {
        if (chart_->columns() != drawnColumns_) redraw();
    });
    redraw();
}

void TrendWindow::refresh() {
    if (history_.appendedCount() != drawnCount_) redraw();
}

void TrendWindow::setLimits(std::optional<std::pair<double, double>> limits) {
    if (limits == limits_) return;
    limits_ = limits;
    redraw();
}

void TrendWindow::setRecordingSpan(std::optional<SteadyRange> span) {
    if (span == recordingSpan_) return;
    recordingSpan_ = span;
    showStatistics(shownSlice());
}

TrendSlice TrendWindow::shownSlice() const { return history_.within(kSpanChoices[span_->currentIndex()].span); }

void TrendWindow::redraw() {
    const TrendSlice shown = shownSlice();
    chart_->draw(history_, shown, limits_);
    drawnCount_ = history_.appendedCount();
    drawnColumns_ = chart_->columns();
    showStatistics(shown);
    export_->setEnabled(!shown.empty());
}

void TrendWindow::showStatistics(const TrendSlice& shown) {
    shownStatistics_->setText(QString::fromStdString(statistics_text(trend_statistics(history_, shown))));
    statistics_->setRowVisible(recordingStatistics_, recordingSpan_.has_value());
    if (recordingSpan_)
        recordingStatistics_->setText(
            QString::fromStdString(statistics_text(trend_statistics(history_, history_.between(*recordingSpan_)))));
}

void TrendWindow::exportShown() {
    const TrendSlice offered = shownSlice();
    if (offered.empty()) return;
    const std::string folder = files_.dataDirectory();
    std::string notMade;  // the dialog then opens where it can, and the user picks a folder
    files_.makeDirectory(folder, notMade);

    QFileDialog dialog(this, "Export trend", QString::fromStdString(folder));
    // The toolkit's own dialog, as for opening data files; it asks before replacing a file.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("CSV files (*.csv)");
    dialog.setDefaultSuffix("csv");
    dialog.selectFile(QString::fromStdString(trend_file_name(history_[offered.first].wallMs, zone_)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

    const QString path = dialog.selectedFiles().first();
    // Readings went on arriving while the dialog was open: the file holds the span as it is now.
    const std::string text = trend_csv_text(history_, shownSlice(), zone_);
    std::string error;
    if (files_.replaceWhole(QFile::encodeName(path).toStdString(), text, error)) return;
    QMessageBox box(QMessageBox::Warning, "File error",
                    QString("The trend was not saved to %1.\n%2").arg(path, QString::fromStdString(error)),
                    QMessageBox::Ok, this);
    box.exec();
}

}  // namespace vx
