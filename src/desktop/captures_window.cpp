/*
 * Shows a list of captures owned by someone else, with statistics per group and three charts of
 * the chosen group. refresh() rebuilds the list, then the table, which picks the newest capture's
 * group and draws its charts; selecting another row redraws only the charts. Text the user enters
 * is checked here and handed out through the callbacks, while the show functions bring the owner's
 * values back into the fields. The captures are held by reference, so the owner must keep them
 * alive and call refresh() after a change.
 */
#include "record/number_text.h"
#include "desktop/captures_window.h"

#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/csv_export.h"
#include "desktop/quality_charts.h"
#include "quality/capture_notice.h"
#include "quality/quality_text.h"

namespace vx {
namespace {

// showList() fills these by position and also addresses Time as column 0 and Note as column 6, so
// a change of order has to be made there too.
const QStringList kListColumns{"Time", "Part", "Value (mT)", "Pole", "Verdict", "Lot", "Note"};
// figures_of() returns its cells in exactly this order; a column added here needs its cell at the
// same place.
const QStringList kStatisticsColumns{"Lot",  "Mode", "Judgment",   "Count", "OK",  "NG",        "Over range",
                                     "Yield %", "Mean", "Min",     "Max",   "Overall SD", "Pp", "Ppk",
                                     "Within SD", "Cp",  "Cpk"};

QString text(const std::string& s) { return QString::fromStdString(s); }

// A lot without a name goes by its number.
QString lot_name(const LotCapture& c) { return c.lot.empty() ? QString::number(c.lotNumber) : text(c.lot); }

// With one digit, magnitude limits of 90 and 110 read "magnitude 90.0 to 110.0". The limits use
// the digits of the group's readings.
QString judgment_text(const CaptureGroup& g) {
    const LimitSet& l = g.limits;
    if (l.judgment == JudgmentKind::Off) return "off";
    return QString("%1 %2 to %3")
        .arg(l.judgment == JudgmentKind::Magnitude ? "magnitude" : "signed")
        .arg(text(fixed_text(l.lower, g.digits)), text(fixed_text(l.upper, g.digits)));
}

QStringList figures_of(const CaptureGroup& g, const GroupFigures& f) {
    const int d = g.digits + 1;  // a mean and a spread say a digit more than one reading
    return {g.lot.empty() ? QString::number(g.lotNumber) : text(g.lot),
            text(std::string(g.limits.mode)),
            judgment_text(g),
            QString::number(f.count),
            QString::number(f.ok),
            QString::number(f.ng),
            QString::number(f.overRange),
            text(figure_text(f.yieldPercent, 1)),
            text(figure_text(f.mean, d)),
            text(figure_text(f.minimum, g.digits)),
            text(figure_text(f.maximum, g.digits)),
            text(figure_text(f.overallSd, d)),
            text(figure_text(f.pp, 2)),
            text(figure_text(f.ppk, 2)),
            text(figure_text(f.withinSd, d)),
            text(figure_text(f.cp, 2)),
            text(figure_text(f.cpk, 2))};
}

// The clock time; the day too when it is not the newest capture's.
QString time_text(const LocalTime& t, const LocalTime& newest) {
    QString clock = QString::asprintf("%02d:%02d:%02d", t.hour, t.minute, t.second);
    // With the newest capture on 2024-03-04, one from the evening before shows as "2024-03-03
    // 23:59:10".
    if (t.year != newest.year || t.month != newest.month || t.day != newest.day)
        clock.prepend(QString::asprintf("%04d-%02d-%02d ", t.year, t.month, t.day));
    return clock;
}

// The field has no parent yet; the window takes ownership once its layout holds the field.
QLineEdit* field(const char* name, const QString& placeholder, const QString& tip) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setToolTip(tip);
    return edit;
}

QChartView* chart_view(const char* name) {
    auto* view = new QChartView;
    view->setObjectName(name);
    view->setMinimumHeight(200);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// QChartView hands the old chart back to the caller when a new one is set, so it must be deleted
// here or each redraw would leak one. The swap comes first, so the view never points to a deleted
// chart.
void replace_chart(QChartView* view, QChart* chart) {
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

// A field whose text is wrong says why in its tip and shows red.
void mark(QLineEdit* edit, const std::string& problem, const QString& tip) {
    // An empty style sheet brings back the normal look once the text is right.
    edit->setStyleSheet(problem.empty() ? "" : "QLineEdit { background: #ffd0d0; }");
    edit->setToolTip(problem.empty() ? tip : tip + "\n" + text(problem));
}

}  // namespace

CapturesWindow::CapturesWindow(const std::vector<LotCapture>& captures, DataFiles& files, QWidget* parent)
    : QWidget(parent, Qt::Window), captures_(captures), files_(files) {
    setWindowTitle("Captures");
    nextPart_ = field("nextPart", "none",
                      "The part ID the next capture takes; a number at its end counts up after each capture.\n"
                      "Enter captures with it while the trigger is armed: a barcode scanner can drive the window.");
    lot_ = field("lot", "numbered", "The name of the lot that \"New lot\" starts.");
    newLot_ = new QPushButton("New lot");
    newLot_->setObjectName("newLot");
    newLot_->setToolTip("Captures from now on form a lot of their own; a recording also starts one.");
    operator_ = field("operator", "none", "Who takes the captures.");
    meter_ = field("meter", "none", "The meter's identity, such as its serial number.");
    calibrationDue_ = field("calibrationDue", "YYYY-MM-DD", "The date the meter's calibration is due.");
    export_ = new QPushButton("Export…");
    notice_ = new QLabel;
    notice_->setObjectName("captureNotice");
    notice_->setStyleSheet("QLabel { color: #b00000; font-weight: bold; }");
    notice_->setWordWrap(true);
    notice_->hide();
    list_ = new QTreeWidget;
    list_->setObjectName("captureList");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels(kListColumns);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    statistics_ = new QTableWidget(0, static_cast<int>(kStatisticsColumns.size()));
    statistics_->setObjectName("captureStatistics");
    statistics_->setHorizontalHeaderLabels(kStatisticsColumns);
    statistics_->verticalHeader()->hide();
    statistics_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    statistics_->setSelectionBehavior(QAbstractItemView::SelectRows);
    statistics_->setSelectionMode(QAbstractItemView::SingleSelection);
    statistics_->setToolTip("Pp and Ppk from the overall SD; Cp and Cpk from the within SD, the average moving "
                            "range / 1.128. Select a row for its charts.");
    statistics_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    overRangeNote_ = new QLabel(kOverRangeRule);
    overRangeNote_->setObjectName("overRangeNote");
    overRangeNote_->setWordWrap(true);
    histogram_ = chart_view("captureHistogram");
    individuals_ = chart_view("individualsChart");
    movingRange_ = chart_view("movingRangeChart");

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Next part:"), 0, 0);
    fields->addWidget(nextPart_, 0, 1);
    fields->addWidget(new QLabel("Lot:"), 0, 2);
    fields->addWidget(lot_, 0, 3);
    fields->addWidget(newLot_, 0, 4);
    fields->addWidget(export_, 0, 5);
    fields->addWidget(new QLabel("Operator:"), 1, 0);
    fields->addWidget(operator_, 1, 1);
    fields->addWidget(new QLabel("Meter:"), 1, 2);
    fields->addWidget(meter_, 1, 3);
    fields->addWidget(new QLabel("Calibration due:"), 1, 4);
    fields->addWidget(calibrationDue_, 1, 5);
    auto* charts = new QGridLayout;
    // The histogram spans both rows on the left; the individuals and moving range charts share the
    // right column, one above the other.
    charts->addWidget(histogram_, 0, 0, 2, 1);
    charts->addWidget(individuals_, 0, 1);
    charts->addWidget(movingRange_, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(notice_);
    // List, statistics and charts share the spare height as 2 to 1 to 4; the notice and the over
    // range note take only what their text needs.
    layout->addWidget(list_, 2);
    layout->addWidget(statistics_, 1);
    layout->addWidget(overRangeNote_);
    layout->addLayout(charts, 4);
    resize(1000, 860);

    connect(nextPart_, &QLineEdit::returnPressed, this, [this] {
        // Enter emits returnPressed and then editingFinished. Clearing the flag first keeps the
        // second handler from giving the same part again, and lets showNextPart() replace the text
        // while the capture is being handled.
        nextPart_->setModified(false);
        if (onCaptureWith && !onCaptureWith(nextPart_->text().toStdString()))
            showNotice("The trigger is not armed: arm it to capture with Enter.");
        nextPart_->selectAll();  // a scanner's next ID replaces it
    });
    connect(nextPart_, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the focus merely leaves the field. setText() clears the
        // modified flag, so only text the user typed is passed on, and only once.
        if (!nextPart_->isModified()) return;
        nextPart_->setModified(false);
        if (onNextPart) onNextPart(nextPart_->text().toStdString());
    });
    connect(newLot_, &QPushButton::clicked, this, [this] {
        const std::string name = lot_->text().trimmed().toStdString();
        // An empty name is allowed and skips the label check: it starts a lot that goes by its
        // number.
        const std::string problem = name.empty() ? "" : label_problem(name);
        mark(lot_, problem, "The name of the lot that \"New lot\" starts.");
        if (problem.empty() && onNewLot) onNewLot(name);
    });
    for (QLineEdit* edit : {operator_, meter_, calibrationDue_})
        connect(edit, &QLineEdit::editingFinished, this, [this] { takeContext(); });
    connect(statistics_, &QTableWidget::itemSelectionChanged, this, [this] {
        // A selected row yields an item per cell, all in the same row, so the first is enough.
        // When the selection is cleared, the charts stay.
        const QList<QTableWidgetItem*> chosen = statistics_->selectedItems();
        if (!chosen.isEmpty()) showCharts(chosen.first()->row());
    });
    connect(export_, &QPushButton::clicked, this, [this] { exportList(); });
    refresh();
}

// A visible window is closed in QWidget's destructor, after ours: a field's
// focus-out must not reach a half-destroyed window.
CapturesWindow::~CapturesWindow() {
    for (QObject* sender : std::initializer_list<QObject*>{nextPart_, operator_, meter_, calibrationDue_, statistics_})
        disconnect(sender, nullptr, this, nullptr);
}

void CapturesWindow::refresh() {
    showList();
    showStatistics();
    export_->setEnabled(!captures_.empty());
}

void CapturesWindow::showNextPart(const std::string& part) {
    // What the user is typing stays until it is given.
    if (nextPart_->isModified()) return;
    // setText() drops the selection. It is restored so that the next scanned ID replaces the new
    // part instead of being added to it.
    const bool chosen = nextPart_->hasSelectedText();
    nextPart_->setText(text(part));
    if (chosen) nextPart_->selectAll();
}

void CapturesWindow::showLot(const std::string& lot) { lot_->setText(text(lot)); }

void CapturesWindow::showContext(const VerdictContext& context) {
    // Kept as the base that takeContext() compares with. Filling the fields does not emit
    // editingFinished, so this does not call back to the owner.
    context_ = context;
    operator_->setText(text(context.operatorName));
    meter_->setText(text(context.meterId));
    calibrationDue_->setText(context.calibrationDue ? text(date_text(*context.calibrationDue)) : QString());
}

void CapturesWindow::showNotice(const std::string& notice) {
    notice_->setText(text(notice));
    notice_->setVisible(!notice.empty());
}

void CapturesWindow::takeContext() {
    // Starts from the last accepted context, so a field with wrong text keeps its former value
    // while changes in the other fields still go through.
    VerdictContext context = context_;
    const auto label = [](QLineEdit* edit, std::string& into, const QString& tip) {
        const std::string value = edit->text().trimmed().toStdString();
        // An empty field is valid and clears the value.
        const std::string problem = value.empty() ? "" : label_problem(value);
        mark(edit, problem, tip);
        if (problem.empty()) into = value;
    };
    label(operator_, context.operatorName, "Who takes the captures.");
    label(meter_, context.meterId, "The meter's identity, such as its serial number.");
    const QString due = calibrationDue_->text().trimmed();
    const std::optional<CalendarDate> date = read_date(due.toStdString());
    const std::string problem = due.isEmpty() || date ? "" : "A date is written YYYY-MM-DD, such as 2027-03-31.";
    mark(calibrationDue_, problem, "The date the meter's calibration is due.");
    if (problem.empty()) context.calibrationDue = date;
    // Leaving a field without a change ends here, so the owner hears only of real changes.
    if (context == context_) return;
    // Stored before the callback, which may call showContext() on this window.
    context_ = context;
    if (onContext) onContext(context);
}

void CapturesWindow::showList() {
    list_->clear();
    if (captures_.empty()) return;
    const LocalTime& newest = captures_.back().record.time;
    // Counts down from the newest. The test comes before the decrement, so three captures give 2,
    // 1, 0 and the unsigned index is not used after it wraps.
    for (size_t i = captures_.size(); i-- > 0;) {
        const ResultRecord& r = captures_[i].record;
        const std::string value = r.reading.overRange ? "over range" : value_text(r.reading);
        const bool again = part_seen_before(captures_, i);
        auto* item = new QTreeWidgetItem(QStringList{time_text(r.time, newest), text(r.part), text(value),
                                                     text(field_text(r, RecordField::Pole)),
                                                     text(std::string(verdict_name(r.verdict))),
                                                     lot_name(captures_[i]), again ? "part seen before in the lot" : ""});
        // The tip carries the full time, as the cell leaves out the day for captures of the newest
        // one's day.
        item->setToolTip(0, text(iso_time_text(r.time)));
        if (again) item->setForeground(6, QColor(0xb0, 0, 0));
        list_->addTopLevelItem(item);
    }
}

void CapturesWindow::showStatistics() {
    const std::vector<CaptureGroup> groups = capture_groups(captures_);
    // Selecting a row below would otherwise run showCharts() through itemSelectionChanged; with
    // signals blocked the charts are drawn once, at the end.
    statistics_->blockSignals(true);
    statistics_->setRowCount(static_cast<int>(groups.size()));
    int overRange = 0, newestGroup = -1;
    for (int row = 0; row < static_cast<int>(groups.size()); ++row) {
        const CaptureGroup& group = groups[static_cast<size_t>(row)];
        const GroupFigures figures = group_figures(captures_, group);
        const QStringList cells = figures_of(group, figures);
        // The table owns its items and deletes the one that was in the cell before.
        for (int column = 0; column < cells.size(); ++column)
            statistics_->setItem(row, column, new QTableWidgetItem(cells[column]));
        overRange += figures.overRange;
        // Members are indexes into captures_. With 12 captures the newest has index 11, so the
        // group whose last member is 11 is the one to select.
        if (group.members.back() + 1 == captures_.size()) newestGroup = row;
    }
    if (newestGroup >= 0) statistics_->selectRow(newestGroup);
    statistics_->blockSignals(false);
    overRangeNote_->setVisible(overRange > 0);
    // Without captures newestGroup is still -1, which empties the charts.
    showCharts(newestGroup);
}

// The row is an index into groups worked out anew, in the order the table was filled with. Row and
// group agree only while the table is up to date with captures_.
void CapturesWindow::showCharts(int row) {
    const std::vector<CaptureGroup> groups = capture_groups(captures_);
    // Empty charts replace the old ones, so no figures of an earlier group remain on view.
    if (row < 0 || row >= static_cast<int>(groups.size())) {
        replace_chart(histogram_, new QChart);
        replace_chart(individuals_, new QChart);
        replace_chart(movingRange_, new QChart);
        return;
    }
    const CaptureGroup& group = groups[static_cast<size_t>(row)];
    // Worked out once for both charts, so the individuals and their moving ranges come from the
    // same figures.
    const IndividualsChart chart = individuals_chart(captures_, group);
    replace_chart(histogram_, histogram_chart(group_histogram(captures_, group), group));
    replace_chart(individuals_, individuals_chart_of(chart, group));
    replace_chart(movingRange_, moving_range_chart_of(chart));
}

void CapturesWindow::exportList() {
    if (captures_.empty()) return;
    export_csv(this, files_, "Export captures", "captures.csv", "The captures", [this] {
        // Header and lines use the same fields, so the columns match. The rows run from oldest to
        // newest, the reverse of the list on screen.
        std::string bytes = csv_header(record_fields());
        for (const LotCapture& capture : captures_) bytes += csv_line(capture.record, record_fields());
        return bytes;
    });
}

}  // namespace vx
