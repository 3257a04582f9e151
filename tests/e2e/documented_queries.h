#pragma once
// The SQL the documents give users, read from them, so that the tests run
// what a user would copy.
#include <QFile>
#include <QString>
#include <QStringList>

namespace vx::e2e {

// The first ```sql block after `heading` in the document `name`.
inline QString documented_sql(const QString& name, const QString& heading) {
    QFile file(QString(VX_SOURCE_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype after = text.indexOf(heading);
    const qsizetype start = text.indexOf("```sql\n", after);
    if (after < 0 || start < 0) return {};
    return text.mid(start + 7, text.indexOf("```", start + 7) - start - 7);
}

// The query that names the holes in the runs' seq.
inline QString documented_holes_query() {
    return documented_sql("docs/mqtt.md", "### Messages that never reached the database");
}

// The statements of a block, one each.
inline QStringList statements_of(const QString& block) {
    QStringList statements;
    for (const QString& part : block.split(';')) {
        QStringList lines;
        for (const QString& line : part.split('\n'))
            if (!line.trimmed().startsWith("--") && !line.trimmed().isEmpty()) lines << line;
        if (!lines.isEmpty()) statements << lines.join('\n');
    }
    return statements;
}

}  // namespace vx::e2e
