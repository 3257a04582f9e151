#pragma once
// A results database as other programs see it: a report reading it, and a
// program holding it locked.
#include <sqlite3.h>

#include <QStringList>

namespace vx::e2e {

// The rows of a query on the file, opened read-only as another program would,
// each as its columns' text joined by '|'; `values` bind the query's ?s.
inline QStringList query(const QString& database, const QString& sql, const QStringList& values = {}) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(statement, i + 1, values[i].toUtf8().constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            rows << columns.join('|');
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Runs `sql` on the file as another program, which holds the connection.
inline sqlite3* other_program(const QString& database, const char* sql) {
    sqlite3* db = nullptr;
    // The collector may be writing at that moment: the lock is waited for, as a report would.
    if (sqlite3_open(database.toUtf8().constData(), &db) != SQLITE_OK || sqlite3_busy_timeout(db, 10000) != SQLITE_OK ||
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qWarning("%s", sqlite3_errmsg(db));
    return db;
}

}  // namespace vx::e2e
