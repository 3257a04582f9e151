// What the documents say is what the programs do: the data file's example is
// the writer's own text, the README's quoted texts are the programs' own,
// every option named is one the program takes, every link leads somewhere,
// and the lists that are kept in two places are the same.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "record/result_record.h"
#include "record/csv_text.h"
#include "record/data_file_reader.h"
#include "record/record_cycle.h"
#include "record/recording_state.h"
#include "record/sample.h"
#include "trend/trend_history.h"

namespace vx {

namespace {

constexpr int kAnswerMs = 10000;

QString document(const QString& name) {
    QFile file(QString(VX_SOURCE_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList markdown_documents() {
    QStringList names{"README.md"};
    for (const QString& name : QDir(VX_SOURCE_DIR "/docs").entryList({"*.md"}, QDir::Files)) names << "docs/" + name;
    return names;
}

// The text of the first fenced block after `heading`, `language` naming its kind.
QString block_after(const QString& text, const QString& heading, const QString& language = "") {
    const qsizetype from = text.indexOf(heading);
    const QRegularExpression block("```" + language + "\\n(.*?)```", QRegularExpression::DotMatchesEverythingOption);
    return from < 0 ? QString() : block.match(text, from).captured(1);
}

// The part of `text` from `heading` to the next heading of any level.
QString section(const QString& text, const QString& heading) {
    const qsizetype from = text.indexOf(heading);
    if (from < 0) return {};
    const qsizetype next = text.indexOf(QRegularExpression("\\n#+ "), from + heading.size());
    return text.mid(from, next < 0 ? -1 : next - from);
}

QString without_code(QString text) {
    text.remove(QRegularExpression("```.*?```", QRegularExpression::DotMatchesEverythingOption));
    return text.remove(QRegularExpression("`[^`]*`"));
}

QStringList captures(const QString& text, const QString& pattern,
                     QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption) {
    QStringList found;
    for (const auto& match : QRegularExpression(pattern, options).globalMatch(text)) found << match.captured(1);
    return found;
}

struct Answer {
    int status = -1;
    QString output;  // standard output and standard error
};

Answer run(const QString& program, const QStringList& arguments) {
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(program, arguments);
    Answer answer;
    if (!proc.waitForFinished(kAnswerMs) || proc.exitStatus() != QProcess::NormalExit) return answer;
    answer.status = proc.exitCode();
    answer.output = QString::fromUtf8(proc.readAll());
    return answer;
}

const QMap<QString, QString>& programs() {
    static const QMap<QString, QString> paths{{"vx350-monitor", VX_MONITOR_PATH},
                                              {"vx350-record", VX_RECORD_PATH},
                                              {"vx350-collect", VX_COLLECT_PATH},
                                              {"vx350-sim", VX_SIM_PATH}};
    return paths;
}

QString help_of(const QString& program) {
    static QMap<QString, QString> helps;
    if (!helps.contains(program)) helps[program] = run(programs().value(program), {"--help"}).output;
    return helps[program];
}

QSet<QString> options_in(const QString& text) {
    const QStringList names = captures(text, "(?:^|[\\s\\[|(])(--[a-z][a-z0-9-]*)");
    return QSet<QString>(names.begin(), names.end());
}

// Every program answers --help with its usage, listing its other options.
bool takes(const QString& help, const QString& option) {
    return option == "--help" || help.contains(option + ' ') || help.contains(option + '\n');
}

// The texts the programs show: their sources, with string literals that
// continue on the next line joined, and the desktop entries.
const QString& program_texts() {
    static const QString texts = [] {
        QString all;
        for (const QString folder : {"src", "sim", "packaging"}) {
            QDirIterator it(QString(VX_SOURCE_DIR "/") + folder, {"*.cpp", "*.h", "*.desktop"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll()) + '\n';
            }
        }
        return all.remove(QRegularExpression("\"\\s*\\n\\s*\""));
    }();
    return texts;
}

// Messages made of pieces at run time, as the programs print them.
const QString& messages_printed() {
    static const QString printed = [] {
        struct Case {
            const char* program;
            QStringList arguments;
            int status;
        };
        const Case cases[] = {
            {"vx350-record", {"--station", "line 3"}, 2},
        };
        QString all;
        for (const Case& c : cases) {
            const Answer answer = run(programs().value(c.program), c.arguments);
            if (answer.status != c.status) return QString("%1 %2 ended with %3").arg(c.program).arg(c.status);
            all += answer.output;
        }
        return all;
    }();
    return printed;
}

// The anchor GitHub gives a heading.
QString anchor_of(const QString& heading) {
    QString anchor = heading.toLower();
    anchor.remove(QRegularExpression("[^a-z0-9 _-]"));
    return anchor.replace(' ', '-');
}

}  // namespace

class DocumentsTest : public QObject {
    Q_OBJECT
private slots:
    void theDataFilesExampleIsWhatTheProgramWrites() {
        // The settings and samples the document states for its example.
        FileSettings file;
        file.run = RunSettings{0.5f, false};
        file.mode = MODE_DC_X1;
        file.judgment.on = true;
        file.judgment.minimum = 10.0f;
        file.judgment.maximum = 20.0f;
        const std::vector<int32_t> samples{150, -250, encode_sample(Sample{180, false, true, false}),
                                           encode_sample(Sample{0, true, false, true}), 120};
        const std::string written = data_file_text(file, LocalTime{2026, 12, 15, 9, 5, 0}, samples);
        const QString shown = block_after(document("docs/data-file.md"), "## An annotated example", "csv");
        QCOMPARE(shown, QString::fromStdString(written));
        // And the viewer reads it back whole.
        QCOMPARE(QString::fromStdString(read_data_file(written).problem), QString());
    }

    // The README quotes the programs' own texts in double quotes, "…"
    // standing for what changes: every piece of them is shown by a program.
    void theReadmesQuotedTextsAreTheProgramsOwn() {
        const QString readme = without_code(document("README.md"));
        QVERIFY(readme.count('"') % 2 == 0);
        const QStringList quoted = captures(readme, "\"([^\"]+)\"");
        QVERIFY(quoted.contains("Check USB cable connection!"));
        for (const QString& text : quoted) {
            for (QString piece : text.simplified().split(QChar(0x2026), Qt::SkipEmptyParts)) {
                piece = piece.trimmed();
                if (piece.isEmpty() || program_texts().contains(piece) || messages_printed().contains(piece)) continue;
                QFAIL(qPrintable("no program shows \"" + piece + "\" (quoted as \"" + text + "\")"));
            }
        }
    }

    // Every option of a command line in the documents and the desktop
    // entries is one its program lists in its --help; every option the README
    // or a manual page names is one of some program's.
    void theOptionsNamedAreTheProgramsOwn() {
        QStringList texts;
        for (const QString& name : markdown_documents()) texts << document(name);
        for (const QString& name : QDir(VX_SOURCE_DIR "/packaging").entryList({"*.desktop"}, QDir::Files))
            texts << document("packaging/" + name);
        const QRegularExpression command("\\b(vx350-(?:monitor|record|collect|sim))\\b([^|;&#<>)`\\n]*)");
        int checked = 0;
        for (const QString& text : texts) {
            for (const auto& match : command.globalMatch(text)) {
                const QString help = help_of(match.captured(1));
                QVERIFY2(help.startsWith("usage: "), qPrintable(match.captured(1) + " --help: " + help));
                for (const QString& option : options_in(match.captured(2))) {
                    QVERIFY2(takes(help, option),
                             qPrintable(match.captured(0) + ": " + option + " is no option of " + match.captured(1)));
                    ++checked;
                }
            }
        }
        QVERIFY(checked > 0);
        QString all;
        for (const QString& program : programs().keys()) all += help_of(program);
        // A manual page names every option of its program, and no option that none takes.
        for (const QString& program : programs().keys()) {
            QString page = document("packaging/man/" + program + ".1");
            page.replace("\\-", "-");
            const QSet<QString> named = options_in(page);
            for (const QString& option : options_in(help_of(program)))
                QVERIFY2(named.contains(option), qPrintable(program + ".1 lacks " + option));
            for (const QString& option : named) QVERIFY2(takes(all, option), qPrintable(program + ".1 names " + option));
        }
        for (const QString& named : captures(document("README.md"), "`(--[a-z][a-z0-9-]*)[^`]*`"))
            QVERIFY2(takes(all, named), qPrintable(named));
    }

    // Figures and names the README states, against the programs' own.
    void theReadmesFiguresAreTheProgramsOwn() {
        const QString readme = document("README.md").simplified();
        const QLocale english(QLocale::English);
        const QString stated[] = {
            QString("A file holds at most %1 samples").arg(english.toString(kFileSamples)),
            QString("The trend keeps the last %1 readings").arg(english.toString(qulonglong(kTrendCapacity))),
            QString("\"REC Cycle\" seconds (%1 to %2)").arg(kShortestCycle, 0, 'g', 3).arg(kLongestCycle, 0, 'g', 3),
        };
        for (const QString& text : stated) QVERIFY2(readme.contains(text), qPrintable(text));
        const QString help = help_of("vx350-record");
        for (const QString name : {"$HOME/VX-350lab", "results-YYYY-MM-DD.csv", "10C4:EA60"})
            QVERIFY2(readme.contains('`' + name + '`') && help.contains(name), qPrintable(name));
    }

    void theResultsLogIsDescribedAsTheProgramWritesIt() {
        const QString part = section(document("README.md"), "## Results log");
        const QString header = QString::fromStdString(csv_header(record_fields()));
        QCOMPARE(block_after(part, "## Results log"), header);
        const QStringList columns = captures(part, "\\n\\| `([a-z_A-Z]+)` \\|");
        QCOMPARE(columns.join(',') + '\n', header);
    }

    void theRecordersExitStatusesAreItsOwn() {
        const QStringList described =
            captures(section(document("README.md"), "## Recording without a window"), "\\n\\| (\\d) \\|");
        const QString line = captures(help_of("vx350-record"), "Exit status: ([^\\n]*)").value(0);
        QVERIFY(!described.isEmpty());
        QCOMPARE(described, captures(line, "(\\d) "));
    }

    // Every link to a file leads to one, and every anchor to a heading.
    void everyLinkResolves() {
        for (const QString& name : markdown_documents()) {
            const QString text = document(name);
            const QString folder = QFileInfo(name).path();
            for (const QString& link : captures(text, "\\]\\(([^)\\s]+)\\)")) {
                if (link.startsWith("http://") || link.startsWith("https://")) continue;
                const QString file = link.section('#', 0, 0);
                const QString anchor = link.section('#', 1);
                const QString target = file.isEmpty() ? name : QDir::cleanPath(folder + "/" + file);
                QVERIFY2(QFile::exists(QString(VX_SOURCE_DIR "/") + target), qPrintable(name + ": " + link));
                if (anchor.isEmpty()) continue;
                QStringList anchors;
                for (const QString& heading : captures(document(target), "(?:^|\\n)#+ ([^\\n]+)")) anchors << anchor_of(heading);
                QVERIFY2(anchors.contains(anchor), qPrintable(name + ": " + link));
            }
        }
    }

    // The packages and locales building by hand needs are those the build script installs.
    void theBuildPackagesAreTheScriptsOwn() {
        const QString building = document("docs/building.md");
        const QString listed = captures(building, "sudo apt-get install (locales [^\\n]*)").value(0);
        const QString script = document("scripts/build.sh").replace("\\\n", " ");
        QString installed = captures(script, "install_missing.sh\" ([^\\n]*)").value(0);
        const QStringList locales = captures(installed, "--locale (\\S+)");
        installed.remove(QRegularExpression("--locale \\S+"));
        QStringList a = listed.split(' ', Qt::SkipEmptyParts), b = installed.split(' ', Qt::SkipEmptyParts);
        a.sort();
        b.sort();
        QVERIFY(!a.isEmpty());
        QCOMPARE(a, b);
        QVERIFY(!locales.isEmpty());
        for (const QString& locale : locales)
            QVERIFY2(building.contains(QString("localedef -i %1 -f %2 %3").arg(locale.section('.', 0, 0),
                                                                             locale.section('.', 1), locale)),
                     qPrintable(locale));
    }

    // A keyword that names a unit of field promises readings in it: each such
    // keyword of a desktop entry names a unit the program shows.
    void theDesktopEntriesNameOnlyUnitsTheProgramShows() {
        const QMap<QString, QString> symbols{{"tesla", "T"},      {"millitesla", "mT"}, {"microtesla", "uT"},
                                             {"gauss", "G"},      {"kilogauss", "kG"},  {"milligauss", "mG"},
                                             {"oersted", "Oe"},   {"gamma", "nT"}};
        const QStringList entries = QDir(VX_SOURCE_DIR "/packaging").entryList({"*.desktop"}, QDir::Files);
        QVERIFY(!entries.isEmpty());
        for (const QString& name : entries) {
            const QString keywords = captures(document("packaging/" + name), "\\nKeywords=([^\\n]*)").value(0);
            QVERIFY2(!keywords.isEmpty(), qPrintable(name));
            for (const QString& keyword : keywords.toLower().split(';', Qt::SkipEmptyParts)) {
                if (!symbols.contains(keyword)) continue;
                // As the window and the data file show a unit: its symbol, then its name in brackets.
                const QRegularExpression shown("\\b" + symbols[keyword] + "\\[");
                QVERIFY2(program_texts().contains(shown), qPrintable(name + ": " + keyword));
            }
        }
    }

    // What a reader is told to run is there and can be run.
    void theCommandsTheDocumentsGiveCanBeRun() {
        int named = 0;
        for (const QString& document_name : markdown_documents()) {
            for (const QString& command :
                 captures(document(document_name), "(?:^|[\\s`])((?:\\./|scripts/|\\.ci/)[A-Za-z0-9_./-]+)")) {
                if (command.endsWith(".deb") || command.endsWith('/') || command.endsWith(".py")) continue;
                QVERIFY2(QFileInfo(QString(VX_SOURCE_DIR "/") + command).isExecutable(),
                         qPrintable(document_name + ": " + command));
                ++named;
            }
        }
        QVERIFY(named > 0);
    }
};

}  // namespace vx

QTEST_MAIN(vx::DocumentsTest)
#include "documents_test.moc"
