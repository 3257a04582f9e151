#include "desktop/trend_window.h"

#include <QAction>
#include <QChart>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "desktop/csv_export.h"
#include "desktop/data_file_window.h"
#include "desktop/steady_label.h"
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
constexpr const char* kGestures =
    "Wheel: zoom time · Ctrl+wheel: zoom values · drag: pan · Home or double click: whole span · Ctrl+O: open a data file";

// Copied by its context menu: selectable text would lay out a whole text
// document at every repaint, which was most of what the open trend cost.
// Steady: a QLabel's new text, once a second, laid the whole window out again.
SteadyLabel* statistics_label(const char* name) {
    auto* label = new SteadyLabel;
    label->setObjectName(name);
    label->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction("Copy", label);
    QObject::connect(copy, &QAction::triggered, label, [label] { QGuiApplication::clipboard()->setText(label->text()); });
    label->addAction(copy);
    return label;
}

QString text_of(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TrendWindow::TrendWindow(const TrendHistory& history, DataFiles& files, const LocalTimeZone& zone,
                         Launcher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), files_(files), zone_(zone), launcher_(launcher) {
    setWindowTitle("Trend");
    span_ = new QComboBox;
    for (const SpanChoice& choice : kSpanChoices) span_->addItem(choice.label);
    fitValues_ = new QCheckBox("Fit values");
    fitValues_->setObjectName("fitValues");
    fitValues_->setToolTip("Values between the 0.5 % and 99.5 % quantiles; over range and isolated spikes aside");
    export_ = new QPushButton("Export…");
    export_->setObjectName("export");
    note_ = new QLabel;
    note_->setObjectName("note");
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note_->hide();
    chart_ = new TrendChart;
    chart_->setToolTip(kGestures);
    hoverReadout_ = statistics_label("hoverReadout");
    shownStatistics_ = statistics_label("shownStatistics");
    recordingStatistics_ = statistics_label("recordingStatistics");

    bar_ = new QHBoxLayout;
    bar_->addWidget(new QLabel("Span:"));
    bar_->addWidget(span_);
    bar_->addWidget(fitValues_);
    bar_->addStretch();
    bar_->addWidget(export_);
    statistics_ = new QFormLayout;
    statistics_->addRow("Pointer:", hoverReadout_);
    statistics_->addRow("Shown:", shownStatistics_);
    statistics_->addRow("Recording:", recordingStatistics_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar_);
    layout->addWidget(note_);
    layout->addWidget(chart_, 1);
    layout->addLayout(statistics_);
    resize(900, 600);

    connect(span_, &QComboBox::currentIndexChanged, this, [this] { chart_->resetView(); });
    connect(fitValues_, &QCheckBox::toggled, this, [this](bool fit) { chart_->setFitValues(fit); });
    connect(export_, &QPushButton::clicked, this, [this] { exportShown(); });
    chart_->onViewChanged([this] { redraw(); });
    chart_->onHovered([this](const QString& text) { hoverReadout_->setText(text); });
    auto* home = new QShortcut(QKeySequence(Qt::Key_Home), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(home, &QShortcut::activated, this, [this] { chart_->resetView(); });
    auto* open = new QShortcut(QKeySequence::Open, this, nullptr, nullptr, Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this, [this] { openDataFile(); });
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

void TrendWindow::setRecording(const std::optional<RecordingFigures>& recording) {
    const bool newFile = recording.has_value() != recording_.has_value() ||
                         (recording && recording->fileName != recording_->fileName);
    if (!newFile && (!recording || recording->stored == recording_->stored)) return;
    recording_ = recording;
    // A run started, ended or moved on shows at once; each sample's figures
    // wait for the next drawing, as the line does: a label changed ten times
    // a second would lay the window out as often.
    if (newFile) showRecording();
}

void TrendWindow::showWholeHistory() { span_->setCurrentIndex(span_->findText("All")); }

void TrendWindow::setNote(const QString& note, bool problem) {
    note_->setText(note);
    note_->setStyleSheet(problem ? "color: #c00000" : "");
    note_->setVisible(!note.isEmpty());
}

TrendSlice TrendWindow::shownSlice() const {
    if (const auto& zoomed = chart_->zoomedTime()) return history_.between(*zoomed);
    return history_.within(kSpanChoices[span_->currentIndex()].span);
}

void TrendWindow::redraw() {
    const TrendSlice shown = shownSlice();
    chart_->draw(history_, shown, limits_);
    drawnCount_ = history_.appendedCount();
    drawnColumns_ = chart_->columns();
    showStatistics(shown);
    export_->setEnabled(!shown.empty());
}

void TrendWindow::showStatistics(const TrendSlice& shown) {
    shownStatistics_->setText(text_of(statistics_text(trend_statistics(history_, shown), counted_)));
    showRecording();
}

// Told with every sample stored: the figures of the shown span wait for the next drawing.
void TrendWindow::showRecording() {
    statistics_->setRowVisible(recordingStatistics_, recording_.has_value());
    if (!recording_) return;
    // The figure the meter's window shows as dCount, and the same samples' figures.
    const std::string stored = std::to_string(recording_->stored);
    recordingStatistics_->setText(text_of(recording_->fileName + ": " + stored +
                                          (recording_->stored == 1 ? " sample" : " samples") +
                                          " stored in this file (dCount)\n" +
                                          statistics_text(recording_->statistics, "samples")));
}

void TrendWindow::openDataFile() {
    QFileDialog dialog(this, "Open a data file", QString::fromStdString(files_.dataDirectory()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter("Data files (*.csv)");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    open_data_file_window(dialog.selectedFiles().first(), files_, zone_, launcher_, this);
}

void TrendWindow::exportShown() {
    const TrendSlice offered = shownSlice();
    if (offered.empty()) return;
    const QString name = QString::fromStdString(trend_file_name(history_[offered.first].wallMs, zone_));
    // Readings go on arriving while the dialog is open: the file holds the span as it is then.
    export_csv(this, files_, "Export trend", name, "The trend",
               [this] { return trend_csv_text(history_, shownSlice(), zone_); });
}

}  // namespace vx
