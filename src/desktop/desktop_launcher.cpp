/*
 * Finds a program that can open CSV files and starts it. The desktop is asked in the background
 * for its default application, and csvDefault_ holds how far that question has come; the process
 * signals move it on when the event loop runs. findSpreadsheet uses the answer if it is there and
 * otherwise falls back to a fixed list, so it does not wait. launch starts what was found,
 * detached from this program.
 */
#include "desktop/desktop_launcher.h"

#include <QStandardPaths>
#include <QStringList>
#include <csignal>
#include <unistd.h>

namespace vx {
namespace {

struct Spreadsheet {
    const char* program;
    std::vector<std::string> leadingArgs;
};

// The order is the order of preference. The list is built once, on the first call.
const std::vector<Spreadsheet>& known_spreadsheets() {
    static const std::vector<Spreadsheet> list = {
        {"libreoffice", {"--calc"}}, {"localc", {}}, {"gnumeric", {}}};
    return list;
}

QStringList to_qt(const std::vector<std::string>& list) {
    QStringList out;
    for (const auto& s : list) out << QString::fromStdString(s);
    return out;
}

}  // namespace

DesktopLauncher::DesktopLauncher(std::vector<std::string> searchPath) : searchPath_(std::move(searchPath)) {}

DesktopLauncher::~DesktopLauncher() {
    // A desktop that never answered is not waited for, and the programs its
    // question started go with it rather than run on after the program.
    if (query_.state() == QProcess::NotRunning) return;
    // A group only once the child has made it; the child itself in any case.
    if (const qint64 pid = query_.processId(); pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    // Waiting after the kill reaps the child while the members its signal handlers write to still
    // exist.
    query_.kill();
    query_.waitForFinished();
}

// Gives the full path, or an empty string when the program is not found.
std::string DesktopLauncher::findProgram(const char* name) const {
    return QStandardPaths::findExecutable(QString::fromLatin1(name), to_qt(searchPath_)).toStdString();
}

void DesktopLauncher::askDesktop() {
    if (csvDefault_ != CsvDefault::NotAsked) return;
    // Set before the look-ups so that the early return below leaves the question settled as None,
    // with no later retry.
    csvDefault_ = CsvDefault::None;
    const std::string query = findProgram("xdg-mime");
    if (query.empty() || findProgram("xdg-open").empty()) return;
    csvDefault_ = CsvDefault::Asked;
    QObject::connect(&query_, &QProcess::finished, &query_, [this](int exitCode, QProcess::ExitStatus status) {
        // A clean exit is not enough: blank output means the desktop has no default for CSV files.
        const bool named = status == QProcess::NormalExit && exitCode == 0 &&
                           !query_.readAllStandardOutput().trimmed().isEmpty();
        csvDefault_ = named ? CsvDefault::Named : CsvDefault::None;
    });
    // A process that fails to start does not emit finished, so without this handler the state
    // would stay at Asked.
    QObject::connect(&query_, &QProcess::errorOccurred, &query_, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) csvDefault_ = CsvDefault::None;
    });
    // A process group of its own: the question runs a dozen programs.
    query_.setChildProcessModifier([] { ::setpgid(0, 0); });
    query_.start(QString::fromStdString(query), {"query", "default", "text/csv"});
}

bool DesktopLauncher::findSpreadsheet(std::string& program, std::vector<std::string>& leadingArgs) {
    askDesktop();
    // On a first call the question has just been started and the state is Asked, so the list below
    // decides; a later call can find Named.
    if (std::string opener = findProgram("xdg-open"); !opener.empty() && csvDefault_ == CsvDefault::Named) {
        program = opener;
        leadingArgs.clear();
        return true;
    }
    for (const auto& candidate : known_spreadsheets()) {
        if (std::string path = findProgram(candidate.program); !path.empty()) {
            program = path;
            leadingArgs = candidate.leadingArgs;
            return true;
        }
    }
    return false;
}

bool DesktopLauncher::launch(const std::string& program, const std::vector<std::string>& args, std::string& error) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(to_qt(args));
    // On success error is left untouched.
    if (process.startDetached()) return true;
    error = process.errorString().toStdString();
    return false;
}

}  // namespace vx
