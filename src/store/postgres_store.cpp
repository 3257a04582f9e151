#include "store/postgres_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>

#include "record/echoed_text.h"

namespace vx {
namespace {

// A server that does not answer is given up after this; the collector's own pauses do the waiting.
constexpr const char* kConnectTimeoutSeconds = "5";
// A server that vanished without closing the connection is noticed within about 25 s, not the system's hours.
constexpr const char* kKeepaliveIdleSeconds = "10";
constexpr const char* kKeepaliveIntervalSeconds = "5";
constexpr const char* kKeepaliveCount = "3";
// A table another program holds locked is "try again later" after this, not a wait without end.
constexpr const char* kSessionSettings = "-c lock_timeout=2s";
// The collectors' own advisory lock: two that start at once do not both make the tables.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7668335001)";
// Statements sent before their answers are read: well within what the socket's buffers hold.
constexpr std::size_t kStatementsAPart = 256;

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

const char* sql_type(FieldType type) {
    switch (type) {
    case FieldType::Text: return "TEXT";
    case FieldType::Real: return "DOUBLE PRECISION";
    case FieldType::Flag: return "BOOLEAN";
    case FieldType::Count:
    case FieldType::Ordinal: return "BIGINT";
    }
    return "";
}

std::string key_of(const MessageKind& kind) {
    std::string key;
    for (const Field& field : kind.fields)
        if (field.key) key += (key.empty() ? "" : ", ") + std::string(field.column);
    return key;
}

std::string create_sql(const MessageKind& kind) {
    std::string sql = std::string("CREATE TABLE ") + kind.table + " (";
    for (const Field& field : kind.fields) sql += std::string(field.column) + " " + sql_type(field.type) + ", ";
    return sql + "PRIMARY KEY (" + key_of(kind) + "))";
}

// Only the kinds' own names go into the text; every value is a parameter.
std::string insert_sql(const MessageKind& kind) {
    std::string names, places, latest;
    int place = 0;
    for (const Field& field : kind.fields) {
        names += (names.empty() ? "" : ", ") + std::string(field.column);
        places += (places.empty() ? "$" : ", $") + std::to_string(++place);
        if (!field.key) latest += (latest.empty() ? "" : ", ") + std::string(field.column) + " = EXCLUDED." + field.column;
    }
    return std::string("INSERT INTO ") + kind.table + " (" + names + ") VALUES (" + places + ") ON CONFLICT " +
           (kind.latestOnly ? "(" + key_of(kind) + ") DO UPDATE SET " + latest : std::string("DO NOTHING"));
}

std::string statement_name(const MessageKind& kind) { return std::string("insert_") + kind.table; }

// A value in the server's text form; nothing for NULL.
std::optional<std::string> text_of(const FieldValue& value) {
    struct Texts {
        std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
        std::optional<std::string> operator()(const std::string& text) const { return text; }
        std::optional<std::string> operator()(int64_t number) const { return std::to_string(number); }
        std::optional<std::string> operator()(double number) const {
            char digits[32];
            const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;  // the shortest exact form
            return std::string(digits, end);
        }
        std::optional<std::string> operator()(bool flag) const { return flag ? "true" : "false"; }
    };
    return std::visit(Texts{}, value);
}

// The client library's words on one line: its lines joined, its double spaces made single.
std::string one_line(const char* message) {
    std::string line;
    for (const char* c = message ? message : ""; *c; ++c) {
        const char next = *c == '\t' ? ' ' : *c;
        if (next == '\n') {
            if (c[1] != '\0') line += "; ";
        } else if (!(next == ' ' && (line.empty() || line.back() == ' '))) {
            line += next;
        }
    }
    return line.empty() ? "no reason given" : line;
}

// The client library's first line, the cause; the rest are guesses at it.
std::string first_line(const char* message) {
    const std::string line = one_line(message);
    return line.substr(0, line.find("; "));
}

// Whether the same batch may go in later, by the error's class: the server
// away or going down, out of room, a lock or another transaction in the way,
// a server that takes no writes now.
bool passing(const std::string& state) {
    const std::string family = state.substr(0, 2);
    return family == "08" || family == "53" || family == "57" || family == "40" || family == "55" ||
           state == "25006";
}

// Words that stay the same while their cause lasts, so that it is told once.
std::string failure_words(const std::string& state, const char* message) {
    if (state == "53100") return "the database server's disk is full";
    if (state == "53200") return "the database server is out of memory";
    if (state == "53300") return "the database server takes no more connections";
    if (state.starts_with("40")) return "another transaction was in the way";
    if (state == "55P03") return "a table is locked by another program";
    if (state == "25006") return "the database takes no writes now (read-only)";
    if (state.starts_with("57")) return "the database server is shutting down";
    return one_line(message);
}

}  // namespace

std::string postgres_url_problem(const std::string& url) {
    char* problem = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &problem);
    if (!options) {
        std::string words = one_line(problem);
        PQfreemem(problem);
        return "cannot read the URL: " + words;
    }
    bool password = false;
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (std::string_view(option->keyword) == "password" && option->val && *option->val) password = true;
    PQconninfoFree(options);
    if (password)
        return "the URL holds a password, which every user of this machine can read in its list of processes: "
               "give it in --database-credentials FILE or in the client library's password file (~/.pgpass, PGPASSFILE)";
    return "";
}

PostgresStore::PostgresStore(std::string url, std::string user, std::string password)
    : url_(std::move(url)), user_(std::move(user)), password_(std::move(password)) {}

PostgresStore::~PostgresStore() {
    if (db_) PQfinish(db_);
}

bool PostgresStore::connect(std::string& error) {
    // Ours first, so that the URL's own settings count over them; the credentials file's last.
    std::vector<const char*> keywords{"connect_timeout",  "keepalives_idle", "keepalives_interval",
                                      "keepalives_count", "options",         "fallback_application_name",
                                      "dbname",           "client_encoding"};
    std::vector<const char*> values{kConnectTimeoutSeconds, kKeepaliveIdleSeconds, kKeepaliveIntervalSeconds,
                                    kKeepaliveCount,        kSessionSettings,      "vx350-collect",
                                    url_.c_str(),           "UTF8"};
    if (!user_.empty()) keywords.push_back("user"), values.push_back(user_.c_str());
    if (!password_.empty()) keywords.push_back("password"), values.push_back(password_.c_str());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    if (db_) PQfinish(db_);
    db_ = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (db_ && PQstatus(db_) == CONNECTION_OK) return true;
    error = db_ ? one_line(PQerrorMessage(db_)) : "out of memory";
    return false;
}

bool PostgresStore::prepareInserts(std::string& error) {
    for (const MessageKind& kind : collected_kinds()) {
        const Result prepared(PQprepare(db_, statement_name(kind).c_str(), insert_sql(kind).c_str(), 0, nullptr));
        if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            error = escaped(url_) + ": " + kind.table + ": " + one_line(PQresultErrorMessage(prepared.get()));
            return false;
        }
    }
    return true;
}

bool PostgresStore::bringTablesUpToDate(std::string& error, std::string& note) {
    const std::string where = escaped(url_);
    auto run = [&](const std::string& sql, int count = 0, const char* const* values = nullptr) {
        Result result(PQexecParams(db_, sql.c_str(), count, nullptr, values, nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (error.empty()) error = where + ": " + one_line(PQresultErrorMessage(result.get()));
            return Result();
        }
        return result;
    };
    auto give_up = [&] {
        PQclear(PQexec(db_, "ROLLBACK"));
        return false;
    };
    if (!run("BEGIN") || !run(kSchemaLock)) return give_up();
    const Result versioned = run("SELECT to_regclass('schema_version') IS NOT NULL");
    if (!versioned) return give_up();
    int version = 0;
    if (std::string_view(PQgetvalue(versioned.get(), 0, 0)) == "t") {
        const Result found = run("SELECT coalesce(max(version), 0) FROM schema_version");
        if (!found) return give_up();
        version = std::atoi(PQgetvalue(found.get(), 0, 0));
    }
    if (version > kPostgresSchemaVersion) {
        error = where + ": its tables are of version " + std::to_string(version) + ", newer than version " +
                std::to_string(kPostgresSchemaVersion) + " that this vx350-collect writes; use a newer vx350-collect";
        return give_up();
    }
    bool earlier = false;
    for (const MessageKind& kind : collected_kinds()) {
        const char* table[] = {kind.table};
        const Result columns = run("SELECT column_name FROM information_schema.columns "
                                   "WHERE table_schema = current_schema() AND table_name = $1",
                                   1, table);
        if (!columns) return give_up();
        std::set<std::string, std::less<>> present;
        for (int row = 0; row < PQntuples(columns.get()); ++row) present.emplace(PQgetvalue(columns.get(), row, 0));
        if (present.empty()) {
            if (!run(create_sql(kind))) return give_up();
            continue;
        }
        earlier = earlier || version < kPostgresSchemaVersion;
        for (const Field& field : kind.fields) {
            // The server keeps a name written without quotes in small letters.
            std::string column = field.column;
            for (char& c : column) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (present.contains(column)) continue;
            if (field.key) {
                error = where + ": its table " + kind.table + " has no column " + field.column +
                        ": it is no collector's database";
                return give_up();
            }
            // A column added in a later version: the rows before it have none.
            if (!run(std::string("ALTER TABLE ") + kind.table + " ADD COLUMN " + field.column + " " +
                     sql_type(field.type)))
                return give_up();
        }
    }
    const std::string written = std::to_string(kPostgresSchemaVersion);
    const char* writtenValue[] = {written.c_str()};
    if (!run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)") ||
        !run("DELETE FROM schema_version") || !run("INSERT INTO schema_version (version) VALUES ($1)", 1, writtenValue) ||
        !run("COMMIT"))
        return give_up();
    if (earlier)
        note = where + ": its tables, of version " + std::to_string(version) + ", are now of version " + written;
    return true;
}

StoreStatus PostgresStore::open(std::string& error, std::string& note) {
    if (!connect(error)) return error = escaped(url_) + ": " + error, StoreStatus::Failed;
    return bringTablesUpToDate(error, note) && prepareInserts(error) ? StoreStatus::Committed : StoreStatus::Failed;
}

// Why the batch did not go in, and whether it may later; the transaction is ended.
StoreResult PostgresStore::failed(const PGresult* answer) {
    StoreResult failure;
    failure.status = StoreStatus::RetryLater;
    if (PQstatus(db_) != CONNECTION_OK) {
        // Told with the first cause while it lasts: the next attempts fail in other words.
        if (lostCause_.empty()) lostCause_ = first_line(PQerrorMessage(db_));
        failure.reason = "the database server cannot be reached (" + lostCause_ + ")";
        return failure;
    }
    const char* state = answer ? PQresultErrorField(answer, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    if (!passing(code)) failure.status = StoreStatus::Failed;
    failure.reason = failure_words(code, answer ? PQresultErrorField(answer, PG_DIAG_MESSAGE_PRIMARY) : PQerrorMessage(db_));
    if (PQpipelineStatus(db_) == PQ_PIPELINE_OFF && PQtransactionStatus(db_) != PQTRANS_IDLE)
        PQclear(PQexec(db_, "ROLLBACK"));
    return failure;
}

StoreResult PostgresStore::store(std::span<const StationMessage> messages) {
    StoreResult result;
    if (messages.empty()) return result;
    // A connection left with answers unread is made anew.
    if (PQstatus(db_) != CONNECTION_OK || PQpipelineStatus(db_) != PQ_PIPELINE_OFF) {
        std::string error;
        if (!connect(error)) return failed(nullptr);
        if (!prepareInserts(error)) return {StoreStatus::Failed, error, 0, 0};
    }
    lostCause_.clear();
    // The statements go out without waiting for each answer (a round trip a row would set the pace),
    // a part at a time, so that neither side's buffers fill while the other waits.
    if (PQenterPipelineMode(db_) != 1) return failed(nullptr);
    Result problem;
    bool sent = PQsendQueryParams(db_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    bool commitSent = false;
    std::size_t first = 0, answered = 0;
    std::vector<std::optional<std::string>> texts;
    std::vector<const char*> values;
    while (sent && !problem && !commitSent) {
        const std::size_t end = std::min(messages.size(), first + kStatementsAPart);
        for (std::size_t i = first; sent && i < end; ++i) {
            texts.clear();
            values.clear();
            for (const FieldValue& value : messages[i].values) texts.push_back(text_of(value));
            for (const auto& text : texts) values.push_back(text ? text->c_str() : nullptr);
            sent = PQsendQueryPrepared(db_, statement_name(*messages[i].kind).c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0) == 1;
        }
        first = end;
        if (sent && end == messages.size())
            commitSent = sent = PQsendQueryParams(db_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        sent = sent && PQpipelineSync(db_) == 1;
        // The answers up to the sync, in the order sent; after a failure the rest are "aborted".
        while (sent) {
            PGresult* raw = PQgetResult(db_);
            if (!raw) {
                sent = PQstatus(db_) == CONNECTION_OK;  // between two statements' answers
                continue;
            }
            Result answer(raw);
            const ExecStatusType status = PQresultStatus(raw);
            if (status == PGRES_PIPELINE_SYNC) break;
            if (status == PGRES_FATAL_ERROR && !problem) problem = std::move(answer);
            if (status != PGRES_COMMAND_OK || !std::string_view(PQcmdStatus(raw)).starts_with("INSERT")) continue;
            const StationMessage& message = messages[answered++];
            if (message.kind->latestOnly) continue;
            if (std::atoi(PQcmdTuples(raw)) > 0) ++result.stored;
            else ++result.repeated;
        }
    }
    PQexitPipelineMode(db_);
    if (!sent || problem) return failed(problem.get());
    return result;
}

}  // namespace vx

namespace vx {

bool PostgresStore::read(const std::string& sql, std::span<const std::string> parameters,
                         const std::function<bool(const Row&)>& row, std::string& error) {
    if (!db_ || PQstatus(db_) != CONNECTION_OK) {
        error = "the database server is not connected";
        return false;
    }
    std::vector<const char*> values;
    for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
    const Result answer(PQexecParams(db_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0));
    if (PQresultStatus(answer.get()) != PGRES_TUPLES_OK) {
        error = one_line(PQresultErrorMessage(answer.get()));
        return false;
    }
    Row columns(static_cast<std::size_t>(PQnfields(answer.get())));
    for (int r = 0; r < PQntuples(answer.get()); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int column = static_cast<int>(c);
            columns[c] = PQgetisnull(answer.get(), r, column)
                             ? std::nullopt
                             : std::optional<std::string>(PQgetvalue(answer.get(), r, column));
        }
        if (!row(columns)) break;
    }
    return true;
}

}  // namespace vx
