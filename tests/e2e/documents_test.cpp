// What the documents show is what the program does: the data file's example
// is the writer's own text for the settings the document names.
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "record/csv_text.h"
#include "record/data_file_reader.h"
#include "record/sample.h"

namespace vx {

namespace {

QString document(const char* name) {
    QFile file(QString(VX_SOURCE_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text of the first ```csv block after `heading`.
QString example_after(const QString& text, const QString& heading) {
    const qsizetype from = text.indexOf(heading);
    const QRegularExpression block("```csv\\n(.*?)```", QRegularExpression::DotMatchesEverythingOption);
    return from < 0 ? QString() : block.match(text, from).captured(1);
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
        const QString shown = example_after(document("docs/data-file.md"), "## An annotated example");
        QCOMPARE(shown, QString::fromStdString(written));
        // And the viewer reads it back whole.
        QCOMPARE(QString::fromStdString(read_data_file(written).problem), QString());
    }
};

}  // namespace vx

QTEST_MAIN(vx::DocumentsTest)
#include "documents_test.moc"
