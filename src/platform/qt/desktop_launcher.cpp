/*
 * Picks a program that can show a data file and starts it detached. findSpreadsheet prefers
 * xdg-open, but only when xdg-mime names a default application for text/csv; otherwise it takes
 * the first known spreadsheet program it finds. The program and leading arguments it fills in are
 * what launch expects, with the file added behind them.
 */
#include "platform/qt/desktop_launcher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace vx {
namespace {

constexpr int kQueryTimeoutMs = 3000;

struct Spreadsheet {
    const char* program;
    std::vector<std::string> leadingArgs;
};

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

std::string DesktopLauncher::findProgram(const char* name) const {
    return QStandardPaths::findExecutable(QString::fromLatin1(name), to_qt(searchPath_)).toStdString();
}

bool DesktopLauncher::desktopHasCsvApplication() const {
    const std::string query = findProgram("xdg-mime");
    if (query.empty()) return false;
    QProcess process;
    process.start(QString::fromStdString(query), {"query", "default", "text/csv"});
    // Blocks the calling thread for up to 3 seconds. The wait also fails when the query never
    // started; after a kill the second wait lets the process end before its QProcess is destroyed.
    if (!process.waitForFinished(kQueryTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // A clean exit is not enough: empty output means that no default application is set.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !process.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopLauncher::findSpreadsheet(std::string& program, std::vector<std::string>& leadingArgs) {
    if (std::string opener = findProgram("xdg-open"); !opener.empty() && desktopHasCsvApplication()) {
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

int DesktopLauncher::launch(const std::string& program, const std::vector<std::string>& args) {
    return QProcess::startDetached(QString::fromStdString(program), to_qt(args)) ? 0 : -1;
}

}  // namespace vx
