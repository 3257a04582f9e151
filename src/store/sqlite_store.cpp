/*
 * Keeps station messages in an SQLite file: it makes or upgrades the tables, writes each batch in
 * one transaction and answers queries. open() must succeed before store(): it checks the file,
 * brings the tables up to date, then prepares one insert statement per message kind into inserts_,
 * in the order of collected_kinds(). store() picks the statement by the kind's position in that
 * order, so the two must agree. Failure codes go through passing(), which separates what may end
 * on its own from what will not. During open() the code travels in lastFailure_, while store()
 * hands it to failure(), which also rolls back.
 */
#include "store/sqlite_store.h"

#include <sqlite3.h>

#include <cstring>
#include <set>

#include "record/echoed_text.h"

namespace vx {
namespace {

// Short, so that the collector's loop keeps answering; its own growing pause does the waiting.
constexpr int kBusyWaitMs = 250;
// quick_check can report many problems for one file; those past this number are only counted in
// the message.
constexpr int kDamageLinesShown = 3;

// SQLite has no boolean type, so a flag is kept as the integer 0 or 1 that bind() writes.
const char* sql_type(FieldType type) {
    switch (type) {
    case FieldType::Text: return "TEXT";
    case FieldType::Real: return "REAL";
    case FieldType::Flag:
    case FieldType::Count:
    case FieldType::Ordinal: return "INTEGER";
    }
    return "";
}

// Each column ends in a comma because the key clause always follows: a key column a and a plain
// column b give "(a TEXT, b REAL, PRIMARY KEY (a))". A kind needs at least one key field, since
// SQLite rejects an empty key list.
std::string create_sql(const MessageKind& kind) {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + kind.table + " (", key;
    for (const Field& field : kind.fields) {
        sql += std::string(field.column) + " " + sql_type(field.type) + ", ";
        if (field.key) key += (key.empty() ? "" : ", ") + std::string(field.column);
    }
    return sql + "PRIMARY KEY (" + key + "))";
}

// A key that is already there decides the verb: a latestOnly kind overwrites the old row, the
// others leave it as it is, so a message delivered twice does no harm. Places follow the order of
// kind.fields, and store() binds a message's values in that same order.
std::string insert_sql(const MessageKind& kind) {
    std::string names, places;
    for (const Field& field : kind.fields) {
        names += (names.empty() ? "" : ", ") + std::string(field.column);
        places += places.empty() ? "?" : ", ?";
    }
    return std::string(kind.latestOnly ? "INSERT OR REPLACE" : "INSERT OR IGNORE") + " INTO " + kind.table + " (" +
           names + ") VALUES (" + places + ")";
}

// The variant's type picks the SQLite call; places count from 1.
bool bind(sqlite3_stmt* statement, int place, const FieldValue& value) {
    struct Binder {
        sqlite3_stmt* statement;
        int place;
        int operator()(std::monostate) const { return sqlite3_bind_null(statement, place); }
        int operator()(const std::string& text) const {
            // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the message's text
            // must stay alive and unchanged until the statement has run.
            return sqlite3_bind_text(statement, place, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        int operator()(int64_t number) const { return sqlite3_bind_int64(statement, place, number); }
        int operator()(double number) const { return sqlite3_bind_double(statement, place, number); }
        int operator()(bool flag) const { return sqlite3_bind_int(statement, place, flag ? 1 : 0); }
    };
    return std::visit(Binder{statement, place}, value) == SQLITE_OK;
}

// A failure in words that stay the same while its cause lasts, so that it is told once.
std::string failure_words(sqlite3* db, int code) {
    // The operating system's own error number, 0 when there is none; it belongs to the
    // connection's latest failure, so ask before making further calls on it.
    const int system = sqlite3_system_errno(db);
    const std::string cause = system != 0 ? std::string(" (") + std::strerror(system) + ")" : "";
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xFF is 5, SQLITE_BUSY.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "the database is locked by another program";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY: return "the database cannot be written" + cause;
    case SQLITE_IOERR: return "the disk failed a read or write" + cause;
    case SQLITE_CANTOPEN: return "the database's files cannot be opened" + cause;
    case SQLITE_NOMEM: return "out of memory";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "the database is damaged";
    // sqlite3_errstr describes the code alone, without the details of the single incident that
    // sqlite3_errmsg may add.
    default: return sqlite3_errstr(code);
    }
}

// Whether the same batch may go in later: a lock ends, a disk gets room, a file system is mounted again.
bool passing(int code) {
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    // Comes from a race over the locks in WAL mode, so another attempt can succeed.
    case SQLITE_PROTOCOL: return true;
    default: return false;
    }
}

}  // namespace

void SqliteStore::close() {
    // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
    // With db_ null the call does nothing, so closing twice is harmless.
    for (sqlite3_stmt* statement : inserts_) sqlite3_finalize(statement);
    inserts_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
}

// Success leaves `error` and lastFailure_ untouched, so a ROLLBACK that works keeps the cause
// reported before it.
bool SqliteStore::execute(const std::string& sql, std::string& error) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    lastFailure_ = sqlite3_extended_errcode(db_);
    error = escaped(path_) + ": " + failure_words(db_, lastFailure_) + " (" + sqlite3_errmsg(db_) + ")";
    return false;
}

// A damaged file is refused before anything is written into it.
bool SqliteStore::checkIntact(std::string& error) {
    sqlite3_stmt* check = nullptr;
    std::vector<std::string> problems;
    int code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (code == SQLITE_OK)
        while ((code = sqlite3_step(check)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            // An intact file gives the single row "ok"; otherwise each row names a problem. The
            // text is copied because the next step invalidates it.
            if (text && std::strcmp(text, "ok") != 0) problems.emplace_back(text);
        }
    sqlite3_finalize(check);
    const std::string file = escaped(path_);
    // Catches both a check that could not be prepared and one that broke off; the rows gathered
    // until then prove nothing.
    if (code != SQLITE_DONE) {
        const int failed = lastFailure_ = sqlite3_extended_errcode(db_);
        error = file + ": " + ((failed & 0xFF) == SQLITE_NOTADB ? std::string("is no SQLite database")
                                                                : failure_words(db_, failed)) +
                " (" + sqlite3_errmsg(db_) + ")";
        if (!passing(failed)) error += "; it is left as it is: give another --database, or restore a copy";
        return false;
    }
    if (problems.empty()) return true;
    error = file + ": the database is damaged (quick_check: ";
    for (std::size_t i = 0; i < problems.size() && i < kDamageLinesShown; ++i)
        error += (i ? "; " : "") + escaped(problems[i]);
    // With five problems the message lists three and ends in "; 2 more".
    if (problems.size() > kDamageLinesShown) error += "; " + std::to_string(problems.size() - kDamageLinesShown) + " more";
    error += "); it is left as it is: give another --database, or restore a copy";
    return false;
}

bool SqliteStore::bringTablesUpToDate(std::string& error, std::string& note) {
    sqlite3_stmt* query = nullptr;
    int version = 0;
    // A file that never had a version set reads as 0, as does a new one.
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
        version = sqlite3_column_int(query, 0);
    sqlite3_finalize(query);
    const std::string file = escaped(path_);
    if (version > kSqliteSchemaVersion) {
        error = file + ": its tables are of version " + std::to_string(version) + ", newer than version " +
                std::to_string(kSqliteSchemaVersion) + " that this vx350-collect writes; use a newer vx350-collect";
        return false;
    }
    // Tables, added columns and version number change in one transaction, so a failure on the way
    // leaves the file at its earlier version. IMMEDIATE takes the write lock now rather than at
    // the first change.
    if (!execute("BEGIN IMMEDIATE", error)) return false;
    bool earlier = false;
    for (const MessageKind& kind : collected_kinds()) {
        // The columns the table has now, if it is there.
        std::set<std::string, std::less<>> columns;
        const std::string info = std::string("PRAGMA table_info(") + kind.table + ")";
        // table_info gives no rows for a table that does not exist, so an empty set means "create
        // it". Column 1 of its result is the name.
        if (sqlite3_prepare_v2(db_, info.c_str(), -1, &query, nullptr) == SQLITE_OK)
            while (sqlite3_step(query) == SQLITE_ROW)
                columns.emplace(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
        sqlite3_finalize(query);
        if (columns.empty()) {
            if (!execute(create_sql(kind), error)) return execute("ROLLBACK", error), false;
            continue;
        }
        // Needs a table that was there before: a new file also has version 0, but without tables
        // it gets no upgrade note.
        earlier = earlier || version < kSqliteSchemaVersion;
        for (const Field& field : kind.fields) {
            if (columns.contains(field.column)) continue;
            // SQLite cannot add a column to an existing primary key, so a missing key column
            // cannot be mended.
            if (field.key) {
                error = file + ": its table " + kind.table + " has no column " + field.column +
                        ": it is no collector's database";
                execute("ROLLBACK", error);
                return false;
            }
            // A column added in a later version: the rows before it have none.
            if (!execute(std::string("ALTER TABLE ") + kind.table + " ADD COLUMN " + field.column + " " +
                             sql_type(field.type),
                         error))
                return execute("ROLLBACK", error), false;
        }
    }
    // From a capture to the name of the file that holds it.
    if (!execute("CREATE VIEW IF NOT EXISTS capture_files AS SELECT c.station, c.run, c.seq, c.part, c.file_number, "
                 "c.sample_index, f.name AS file_name FROM captures c LEFT JOIN files f "
                 "ON f.station = c.station AND f.run = c.run AND f.file_number = c.file_number",
                 error))
        return execute("ROLLBACK", error), false;
    if (!execute("PRAGMA user_version = " + std::to_string(kSqliteSchemaVersion), error) || !execute("COMMIT", error))
        return execute("ROLLBACK", error), false;
    if (earlier)
        note = file + ": its tables, of version " + std::to_string(version) + ", are now of version " +
               std::to_string(kSqliteSchemaVersion);
    return true;
}

StoreStatus SqliteStore::open(std::string& error, std::string& note) {
    close();
    // A failure with no code of its own (a newer version, a foreign table) is for good.
    lastFailure_ = SQLITE_ERROR;
    // Every caller fills `error` first, because close() drops the connection its words come from.
    const auto failed = [&] {
        const StoreStatus status = passing(lastFailure_) ? StoreStatus::RetryLater : StoreStatus::Failed;
        close();
        return status;
    };
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must still be
        // closed; null means there was no memory for one.
        lastFailure_ = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
        error = escaped(path_) + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open");
        return failed();
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    if (!checkIntact(error)) return failed();
    // Readers go on while the collector writes; a transaction is on the disk when it commits.
    if (!execute("PRAGMA journal_mode=WAL", error) || !execute("PRAGMA synchronous=FULL", error) ||
        !bringTablesUpToDate(error, note))
        return failed();
    // Preparing looks up the tables and columns, so it has to follow bringTablesUpToDate().
    for (const MessageKind& kind : collected_kinds()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, insert_sql(kind).c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            lastFailure_ = sqlite3_extended_errcode(db_);
            error = escaped(path_) + ": " + kind.table + ": " + sqlite3_errmsg(db_);
            return failed();
        }
        inserts_.push_back(statement);
    }
    return StoreStatus::Committed;
}

StoreResult SqliteStore::failure(int code) {
    StoreResult result;
    result.status = passing(code) ? StoreStatus::RetryLater : StoreStatus::Failed;
    // Worded before the rollback, which could replace the system error that failure_words() reads.
    result.reason = failure_words(db_, code);
    // Some failures end the transaction on their own.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
}

StoreResult SqliteStore::store(std::span<const StationMessage> messages) {
    StoreResult result;
    if (messages.empty()) return result;
    // Taking the write lock at the start makes another writer show up here, before any row is
    // bound.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure(sqlite3_extended_errcode(db_));
    const auto kinds = collected_kinds();
    for (const StationMessage& message : messages) {
        // The pointer difference is the kind's index, so message.kind must point into the array
        // behind collected_kinds().
        sqlite3_stmt* statement = inserts_[static_cast<std::size_t>(message.kind - kinds.data())];
        sqlite3_reset(statement);
        // A reset alone keeps the old bindings, which may point to an earlier message's text.
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < message.values.size(); ++i)
            if (!bind(statement, static_cast<int>(i + 1), message.values[i]))
                return failure(sqlite3_extended_errcode(db_));
        if (sqlite3_step(statement) != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(db_);
            sqlite3_reset(statement);
            return failure(code);
        }
        if (message.kind->latestOnly) continue;
        // An ignored insert changes no row, which marks a message stored before.
        if (sqlite3_changes(db_) > 0) ++result.stored;
        else ++result.repeated;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db_);
        // Replaces the whole result, so the rows counted so far do not pass as stored.
        result = failure(code);
    }
    return result;
}

}  // namespace vx

namespace vx {

bool SqliteStore::read(const std::string& sql, std::span<const std::string> parameters,
                       const std::function<bool(const Row&)>& row, std::string& error) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &query, nullptr) != SQLITE_OK) {
        error = failure_words(db_, sqlite3_extended_errcode(db_));
        return false;
    }
    // SQLite treats $1 as a name and numbers names by first appearance, so the query must mention
    // $1 before $2; a repeated $1 shares its number.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        sqlite3_bind_text(query, static_cast<int>(i + 1), parameters[i].data(), static_cast<int>(parameters[i].size()),
                          SQLITE_STATIC);
    int code;
    Row values(static_cast<std::size_t>(sqlite3_column_count(query)));
    while ((code = sqlite3_step(query)) == SQLITE_ROW) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, static_cast<int>(c)));
            // Numbers arrive converted to text. The copy is needed because the pointer ends with
            // the next step, and `values` itself is reused for each row.
            values[c] = text ? std::optional<std::string>(text) : std::nullopt;
        }
        if (!row(values)) {
            // A caller that has seen enough is a success, not a failed query.
            code = SQLITE_DONE;
            break;
        }
    }
    if (code != SQLITE_DONE) error = failure_words(db_, sqlite3_extended_errcode(db_));
    sqlite3_finalize(query);
    return code == SQLITE_DONE;
}

}  // namespace vx
