#pragma once
// Where a collector keeps what the stations send: one interface, whatever
// the database. A batch goes in as one transaction, all of it or none; a
// failure says whether trying again later can help (busy, full, read-only)
// or not (damaged), so that the collector waits rather than ends, and never
// acknowledges what did not commit.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "publish/collector_messages.h"

namespace vx {

enum class StoreStatus {
    Committed,   // every message of the batch is held: stored now, or found stored before
    RetryLater,  // nothing stored; the same batch may go in later
    Failed,      // nothing stored, and trying again will not help
};

struct StoreResult {
    StoreStatus status = StoreStatus::Committed;
    std::string reason;  // why not, in words, when not committed
    int stored = 0;      // rows that were new
    int repeated = 0;    // messages stored before
};

class ResultsStore {
public:
    virtual ~ResultsStore() = default;
    // Opens or makes the database, checks it, and brings its tables up to
    // this version: Committed when it is ready, else with the reason in
    // `error`. `note` tells of an upgrade.
    virtual StoreStatus open(std::string& error, std::string& note) = 0;
    virtual StoreResult store(std::span<const StationMessage> messages) = 0;
    // Runs a query written for both databases ($1, $2 for the parameters,
    // which are bound as text, never put into the SQL) and gives each row,
    // a column's NULL as none, until `row` returns false. False with the
    // reason in `error` when the query failed.
    using Row = std::vector<std::optional<std::string>>;
    virtual bool read(const std::string& sql, std::span<const std::string> parameters,
                      const std::function<bool(const Row&)>& row, std::string& error) = 0;
    // The database, for the user: its file, or where the server is.
    virtual const std::string& name() const = 0;
};

}  // namespace vx
