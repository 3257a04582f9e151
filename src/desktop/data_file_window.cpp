/*
 * Turns the bytes of a recorded data file into a trend window. open_data_file_window reads and
 * parses the file first; a problem there ends in a message and a null result, otherwise the parsed
 * file goes to the DataFileWindow constructor. That builds the history the base window draws from,
 * puts a summary or a damage note above it, and adds a button that hands the file to a spreadsheet
 * program. It then looks beside the file for results logs and lists the captures they hold for it.
 */
#include "desktop/data_file_window.h"

#include <QDateTime>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTreeWidget>

#include "record/results_log_reader.h"
#include "record/sample.h"
#include "trend/file_trend.h"
#include "window/spreadsheet_opener.h"

namespace vx {
namespace {

constexpr const char* kNotOpenedTitle = "Data file not opened";

// Builds the one-line description from the parsed header and the sample count. It is used for
// whole and damaged files alike, so it relies on the header being whole, which
// open_data_file_window checks before a window is made.
QString summary(const DataFileRead& file) {
    // The arguments 2, 10, '0' pad to two digits in base ten: 5 March 2024 at 7:04 reads
    // 2024.03.05 07:04.
    QString text = QString("Started %1.%2.%3 %4:%5, %6, ")
                       .arg(file.start.year)
                       .arg(file.start.month, 2, 10, QChar('0'))
                       .arg(file.start.day, 2, 10, QChar('0'))
                       .arg(file.start.hour, 2, 10, QChar('0'))
                       .arg(file.start.minute, 2, 10, QChar('0'))
                       .arg(QString::fromUtf8(mode_name(file.mode).data()));
    text += file.run.triggerOnly ? QString("captures only (shown 1 s apart: the file keeps no time for them)")
                                 : QString("a sample every %1 s (times derived from the start minute and the "
                                           "cycle, not measured)")
                                       .arg(file.run.cycleSeconds, 0, 'f', 1);
    text += QString(", %1 samples").arg(file.samples.size());
    if (file.judgment.on) {
        // The limits are shown with as many decimals as the file's mode has, so they read like
        // values of that mode.
        const int digits = mode_rules(file.mode).decimals;
        text += QString(", judged %1 to %2 mT%3")
                    .arg(file.judgment.minimum, 0, 'f', digits)
                    .arg(file.judgment.maximum, 0, 'f', digits)
                    .arg(file.judgment.byPolarity ? " by polarity" : " by magnitude");
    } else {
        text += ", judgment off";
    }
    return text;
}

// The captures of the file in the results logs of its first two days beside it.
std::vector<LoggedCapture> logged_captures(const QString& path, const DataFileRead& file, DataFiles& files) {
    // Collects the log lines that name this file, then pairs them with the file's captured
    // samples. An empty result means no log could be read or none mentions the file; the
    // constructor then shows no list.
    std::vector<LoggedCapture> all;
    const QFileInfo info(path);
    const QDate first(file.start.year, file.start.month, file.start.day);
    // A recording that runs past midnight has later captures in the next day's log. addDays
    // carries over month ends: 31 January is followed by 1 February.
    for (const QDate day : {first, first.addDays(1)}) {
        const std::string name = results_log_name(LocalTime{day.year(), day.month(), day.day()});
        std::string bytes, error;
        // A log that cannot be read is passed over and its error text dropped, so the other day's
        // captures are still listed.
        if (!files.readWhole(QFile::encodeName(info.absolutePath() + '/' + QString::fromStdString(name)).toStdString(),
                             bytes, error))
            continue;
        // The lines are matched by the file's bare name, without its folder.
        for (LoggedCapture& c : logged_captures_of(bytes, info.fileName().toStdString())) all.push_back(std::move(c));
    }
    // Sample numbers count from 1, so the first sample is 1 and 0 stays free to mean that the
    // sample is not known.
    std::vector<int> captureIndexes;
    for (size_t i = 0; i < file.samples.size(); ++i)
        if (decode_sample(file.samples[i].stored).captured) captureIndexes.push_back(static_cast<int>(i + 1));
    number_in_order(all, captureIndexes);
    return all;
}

// Where the results log has a capture's line: its exact time and part ID.
QTreeWidget* logged_list(const std::vector<LoggedCapture>& captures) {
    // Made without a parent: the layout it is added to in the constructor gives it one, and with
    // that an owner.
    auto* list = new QTreeWidget;
    list->setObjectName("loggedCaptures");
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Sample", "Time (results log)", "Part", "Value (mT)", "Verdict"});
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->setMaximumHeight(160);
    // An index of 0 is shown as "?", the mark of a capture that could not be tied to a sample.
    for (const LoggedCapture& c : captures)
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{c.index ? QString::number(c.index) : QString("?"), QString::fromStdString(c.time),
                                                              QString::fromStdString(c.part),
                                                              QString::fromStdString(c.value),
                                                              QString::fromStdString(c.verdict)}));
    return list;
}

// Reads the start as local time of this computer. The time is built from hour and minute alone, so
// the result falls on a whole minute.
int64_t start_wall_ms(const LocalTime& start) {
    return QDateTime(QDate(start.year, start.month, start.day), QTime(start.hour, start.minute))
        .toMSecsSinceEpoch();
}

}  // namespace

// C++ initializes bases in the order the class declares them, whatever the order written here.
// HeldHistory must therefore stay first in the class: TrendWindow is given a reference to its
// history, which also has to outlive it.
DataFileWindow::DataFileWindow(const QString& path, const DataFileRead& file, int64_t startWallMs, DataFiles& files,
                               const LocalTimeZone& zone, Launcher& launcher, QWidget* parent)
    : HeldHistory{file_history(file, startWallMs)},
      TrendWindow(HeldHistory::history, files, zone, launcher, parent),
      path_(path) {
    setWindowTitle("Data file " + QFileInfo(path).fileName());
    setCounted("samples");
    showWholeHistory();
    setLimits(file_limits(file));
    if (file.problem.empty()) {
        setNote(summary(file), false);
    } else {
        setNote(QString("%1 is damaged at %2. Shown: the %3 whole samples before it.\n%4")
                    .arg(QFileInfo(path).fileName(), QString::fromStdString(file.problem))
                    .arg(file.samples.size())
                    .arg(summary(file)),
                true);
    }
    auto* spreadsheet = new QPushButton("Open in spreadsheet program");
    spreadsheet->setObjectName("openInSpreadsheet");
    // Inserting at count - 1 puts the button before the bar's last item: with four items it takes
    // index 3 and the last one moves to 4.
    bar()->insertWidget(bar()->count() - 1, spreadsheet);
    connect(spreadsheet, &QPushButton::clicked, this, [this] { openInSpreadsheet(); });
    const std::vector<LoggedCapture> logged = logged_captures(path, file, files);
    if (!logged.empty() && layout()) {
        // A single capture with index 0 is enough to change the title to the wording that says the
        // samples are not known.
        const bool numbered = std::all_of(logged.begin(), logged.end(), [](const LoggedCapture& c) { return c.index > 0; });
        auto* title = new QLabel(QString("%1 captures with their exact time and part ID from the results log%2:")
                                     .arg(logged.size())
                                     .arg(numbered ? "" : " (they do not match the file's captures one for one: "
                                                          "their samples are not known)"));
        layout()->addWidget(title);
        layout()->addWidget(logged_list(logged));
    }
    // Comes last, after the limits, the note and the list have been set.
    refresh();
}

void DataFileWindow::openInSpreadsheet() {
    SpreadsheetFailure failure;
    if (start_spreadsheet(launcher(), QFile::encodeName(path_).toStdString(), failure)) return;
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(failure.title), QString::fromStdString(failure.text),
                    QMessageBox::Ok, this);
    box.exec();
}

// A non-empty problem text doubles as the failure flag. Damage after a whole header is no failure
// here: the window opens and its constructor tells of the damage in the note.
DataFileWindow* open_data_file_window(const QString& path, DataFiles& files, const LocalTimeZone& zone,
                                      Launcher& launcher, QWidget* parent) {
    std::string bytes, error;
    QString problem;
    DataFileRead file;
    if (!files.readWhole(QFile::encodeName(path).toStdString(), bytes, error)) {
        problem = QString("%1 could not be read.\n%2").arg(path, QString::fromStdString(error));
    } else {
        file = read_data_file(bytes);
        if (!file.headerWhole)
            problem = QString("%1 is not a data file of this program, or its header is damaged.\n%2")
                          .arg(path, QString::fromStdString(file.problem));
    }
    if (!problem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, kNotOpenedTitle, problem, QMessageBox::Ok, parent);
        box.exec();
        return nullptr;
    }
    // The start time comes from the header, so it is used only after the header was found whole.
    auto* window = new DataFileWindow(path, file, start_wall_ms(file.start), files, zone, launcher, parent);
    // Closing the window deletes it, so the returned pointer must not be used after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace vx
