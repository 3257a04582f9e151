/*
 * Stores arrived messages as rows of an SQLite database, one table for each kind of topic. The
 * column tables drive everything: open() makes or widens the SQL tables from them and prepares one
 * insert for each kind, and storeOne() binds payload members in the same order. store() wraps a
 * batch in one transaction. A message that does not fit is noted in the outcome and left out,
 * while a database error undoes the batch. open() must succeed before store() is called.
 */
#include "publish/results_database.h"

#include <cmath>

#include <sqlite3.h>

#include <span>

#include "publish/flat_json.h"
#include "record/echoed_text.h"
#include "record/result_record.h"

namespace vx {
namespace {

// How a member is checked by bind() and declared by sql_type(). A Flag is a JSON true or false,
// kept as an INTEGER 1 or 0.
enum class Type { Text, Integer, Real, Flag };

// The name goes into the SQL unquoted, which is why the member index, an SQL keyword, has the
// column sample_index. A column added to a list reaches existing databases through
// missing_columns_sql().
struct Column {
    const char* member;  // in the payload; "" for the station, which the topic names
    const char* name;
    Type type;
};

// A sample or capture names its file by run and file_number; the file's row gives its name.
constexpr Column kRecordColumns[] = {
    {"", "station", Type::Text},        {"run", "run", Type::Text},          {"seq", "seq", Type::Integer},
    {"time", "time", Type::Text},       {"file_number", "file_number", Type::Integer},
    {"index", "sample_index", Type::Integer},
    {"value_mT", "value_mT", Type::Real}, {"pole", "pole", Type::Text},      {"mode", "mode", Type::Text},
    {"over_range", "over_range", Type::Flag}, {"part", "part", Type::Text},  {"verdict", "verdict", Type::Text},
    {"judgment", "judgment", Type::Text}, {"lower_mT", "lower_mT", Type::Real}, {"upper_mT", "upper_mT", Type::Real},
};
constexpr Column kFileColumns[] = {
    {"", "station", Type::Text},     {"run", "run", Type::Text},     {"name", "name", Type::Text},
    {"file_number", "file_number", Type::Integer},
    {"samples", "samples", Type::Integer}, {"mode", "mode", Type::Text}, {"start", "start", Type::Text},
    {"time", "time", Type::Text},
};
constexpr Column kStatusColumns[] = {
    {"", "station", Type::Text},  {"online", "online", Type::Flag}, {"meter", "meter", Type::Text},
    {"mode", "mode", Type::Text}, {"recording", "recording", Type::Flag}, {"time", "time", Type::Text},
};

// The key is the primary key, and it is what makes a message that arrives twice find its row
// already there. Its members are also listed in bind(), which must agree with it.
struct MessageKind {
    std::string_view topicKind;
    const char* table;
    std::span<const Column> columns;
    const char* key;
    bool latestOnly;  // a row a station, replaced by the newest
};

// The order ties this to inserts_: open() prepares the statements in this order, and storeOne()
// uses one index for both.
const MessageKind kKinds[] = {
    {"sample", "samples", kRecordColumns, "station, run, seq", false},
    {"capture", "captures", kRecordColumns, "station, run, seq", false},
    {"file", "files", kFileColumns, "station, run, name", false},
    {"status", "status", kStatusColumns, "station", true},
};

const char* sql_type(Type type) {
    switch (type) {
    case Type::Text: return "TEXT";
    case Type::Real: return "REAL";
    case Type::Integer:
    case Type::Flag: return "INTEGER";
    }
    return "";
}

std::string create_sql(const MessageKind& kind) {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + kind.table + " (";
    for (const Column& column : kind.columns) sql += std::string(column.name) + " " + sql_type(column.type) + ", ";
    return sql + "PRIMARY KEY (" + kind.key + "))";
}

// A table made by an older collector gets the columns it lacks.
std::string missing_columns_sql(sqlite3* db, const MessageKind& kind) {
    std::set<std::string, std::less<>> present;
    sqlite3_stmt* info = nullptr;
    // Column 1 of each table_info row is the name of a column in the table.
    const std::string query = std::string("PRAGMA table_info(") + kind.table + ")";
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &info, nullptr) == SQLITE_OK)
        while (sqlite3_step(info) == SQLITE_ROW) present.emplace(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
    sqlite3_finalize(info);
    // One ALTER TABLE for each missing column, strung together with semicolons; sqlite3_exec runs
    // them all. Empty when the table has every column, and open() then runs nothing. Rows already
    // there hold null in the new columns.
    std::string sql;
    for (const Column& column : kind.columns)
        if (!present.contains(column.name))
            sql += std::string("ALTER TABLE ") + kind.table + " ADD COLUMN " + column.name + " " + sql_type(column.type) + ";";
    return sql;
}

// From a capture to the name of the file that holds it.
constexpr const char* kCaptureFilesView =
    "CREATE VIEW IF NOT EXISTS capture_files AS SELECT c.station, c.run, c.seq, c.part, c.file_number, "
    "c.sample_index, f.name AS file_name FROM captures c LEFT JOIN files f "
    "ON f.station = c.station AND f.run = c.run AND f.file_number = c.file_number";

// Columns and placeholders come from one loop, so the nth ? belongs to the nth column, as
// storeOne() counts them. OR IGNORE keeps the first row of a key, and OR REPLACE keeps the newest.
std::string insert_sql(const MessageKind& kind) {
    std::string names, places;
    for (const Column& column : kind.columns) {
        names += (names.empty() ? "" : ", ") + std::string(column.name);
        places += places.empty() ? "?" : ", ?";
    }
    return std::string(kind.latestOnly ? "INSERT OR REPLACE" : "INSERT OR IGNORE") + " INTO " + kind.table + " (" +
           names + ") VALUES (" + places + ")";
}

std::string sqlite_problem(sqlite3* db, std::string_view what) { return std::string(what) + ": " + sqlite3_errmsg(db); }

constexpr double kLargestWholeDouble = 9007199254740992.0;  // 2^53

// Binds the payload's member to its column; false when it is not of the column's type.
bool bind(sqlite3_stmt* statement, int place, const Column& column, const JsonValue* value) {
    using K = JsonValue::Kind;
    // The key's members must be there; the others may be null.
    const bool key = std::string_view(column.member).empty() || std::string_view(column.member) == "run" ||
                     std::string_view(column.member) == "seq" || std::string_view(column.member) == "name";
    // A missing member and a JSON null are treated alike: refused for the key, stored as NULL
    // elsewhere.
    if (!value || value->kind == K::Null) return !key && sqlite3_bind_null(statement, place) == SQLITE_OK;
    switch (column.type) {
    case Type::Text:
        if (value->kind != K::Text) return false;
        // SQLITE_TRANSIENT makes SQLite take its own copy. The station's value lives for one pass
        // of the loop in storeOne(), so a mere pointer to it would be stale when the statement
        // runs.
        return sqlite3_bind_text(statement, place, value->text.data(), static_cast<int>(value->text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    case Type::Integer:
        // Whole numbers a double holds exactly: anything else is no seq or index.
        if (value->kind != K::Number || std::trunc(value->number) != value->number ||
            std::fabs(value->number) > kLargestWholeDouble)
            return false;
        // The checks above also make this cast well defined: 7.0 is stored as 7, while 7.5, an
        // infinity or a number beyond 2^53 has been refused.
        return sqlite3_bind_int64(statement, place, static_cast<sqlite3_int64>(value->number)) == SQLITE_OK;
    case Type::Real:
        if (value->kind != K::Number) return false;
        return sqlite3_bind_double(statement, place, value->number) == SQLITE_OK;
    case Type::Flag:
        if (value->kind != K::Flag) return false;
        return sqlite3_bind_int(statement, place, value->flag ? 1 : 0) == SQLITE_OK;
    }
    return false;
}

}  // namespace

ResultsDatabase::~ResultsDatabase() {
    // The statements go first, since sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    for (sqlite3_stmt* statement : inserts_) sqlite3_finalize(statement);
    if (db_) sqlite3_close(db_);
}

bool ResultsDatabase::execute(const char* sql, std::string& error) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = sqlite_problem(db_, sql);
    return false;
}

bool ResultsDatabase::open(const std::string& path, std::string& error) {
    // SQLite mostly gives a handle even when opening fails. The reason is read from it here, and
    // the destructor closes it.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = path + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open");
        return false;
    }
    // A lock held by another connection is waited for up to 5000 ms before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    // Readers go on while the collector writes; a transaction is on the disk when it commits.
    if (!execute("PRAGMA journal_mode=WAL", error) || !execute("PRAGMA synchronous=FULL", error)) return false;
    // The steps depend on their order: the insert names every column, so it can be prepared only
    // after the table exists and has been given the columns it lacked.
    for (const MessageKind& kind : kKinds) {
        if (!execute(create_sql(kind).c_str(), error)) return false;
        if (const std::string sql = missing_columns_sql(db_, kind); !sql.empty() && !execute(sql.c_str(), error))
            return false;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, insert_sql(kind).c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            error = sqlite_problem(db_, kind.table);
            return false;
        }
        inserts_.push_back(statement);
    }
    return execute(kCaptureFilesView, error);
}

// True means that the batch is committed, though some messages may have been left out with a line
// in outcome.problems. An empty batch starts no transaction.
bool ResultsDatabase::store(const std::vector<ArrivedMessage>& messages, StoreOutcome& outcome, std::string& error) {
    if (messages.empty()) return true;
    // IMMEDIATE takes the write lock at once, so any wait for another writer happens here and not
    // at an insert halfway through the batch.
    if (!execute("BEGIN IMMEDIATE", error)) return false;
    for (const ArrivedMessage& message : messages) {
        if (!storeOne(message, outcome, error)) {
            execute("ROLLBACK", error);
            return false;
        }
    }
    return execute("COMMIT", error);
}

bool ResultsDatabase::storeOne(const ArrivedMessage& message, StoreOutcome& outcome, std::string& error) {
    // "vx350/<station>/<kind>"
    const std::string_view topic = message.topic;
    // In "vx350/press-1/sample" the slashes are at 5 and 13, so the station is the 7 characters
    // from 6 and the kind starts at 14. With one slash or none both searches agree and the station
    // is empty. With none, last + 1 wraps to 0 and the whole topic is taken as the kind.
    const size_t first = topic.find('/'), last = topic.rfind('/');
    const std::string_view station = first == last ? "" : topic.substr(first + 1, last - first - 1);
    const std::string_view kindName = topic.substr(last + 1);
    size_t index = 0;
    while (index < std::size(kKinds) && kKinds[index].topicKind != kindName) ++index;
    if (index == std::size(kKinds)) return true;  // readings are live values, not kept
    if (!station_problem(station).empty()) {
        outcome.problems.push_back(quoted(message.topic) + ": left out, the topic names no station");
        return true;
    }
    const auto payload = read_flat_object(message.payload);
    if (!payload) {
        outcome.problems.push_back(quoted(message.topic) + ": left out, the payload is no JSON object");
        return true;
    }
    const MessageKind& kind = kKinds[index];
    sqlite3_stmt* statement = inserts_[index];
    // Reset before use and not after it, because a message left out halfway returns with some
    // places bound. Clearing them keeps its values out of this row.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    int place = 1;
    for (const Column& column : kind.columns) {
        // The station is wrapped as a JSON text so that bind() treats it like any member of the
        // payload.
        JsonValue stationValue{JsonValue::Kind::Text, std::string(station)};
        const auto found = payload->find(column.member);
        const JsonValue* value = *column.member == '\0' ? &stationValue
                                 : found == payload->end() ? nullptr
                                                           : &found->second;
        // SQLite numbers its places from 1. A value that does not fit returns true, so the rest of
        // the batch goes on.
        if (!bind(statement, place++, column, value)) {
            outcome.problems.push_back(quoted(message.topic) + ": left out, its " + column.member + " is missing or wrong");
            return true;
        }
    }
    // A repeated key also ends in SQLITE_DONE, since OR IGNORE passes over it. Anything else is
    // the database's trouble, and false makes store() roll back.
    if (sqlite3_step(statement) != SQLITE_DONE) {
        error = sqlite_problem(db_, kind.table);
        return false;
    }
    stations_.emplace(station);
    // An ignored insert changes 0 rows, which tells a repeat from a new row. Status rows are
    // replaced each time and are counted as neither.
    if (sqlite3_changes(db_) > 0 && !kind.latestOnly) ++outcome.stored;
    else if (!kind.latestOnly) ++outcome.repeated;
    return true;
}

}  // namespace vx
