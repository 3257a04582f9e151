// The collector's decoding and storing of what arrives from the broker: a
// topic and a payload, split at the first NUL byte, into an in-memory
// database. Each sample, capture or file is stored, found stored before, or
// left out with a line; the same message again is never stored twice.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "publish/results_database.h"
#include "tests/fuzz/fuzz_checks.h"

using vx::test::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    vx::ArrivedMessage message;
    message.topic = input.substr(0, split);
    if (split != std::string::npos) message.payload = input.substr(split + 1);

    static vx::ResultsDatabase* database = [] {
        auto* db = new vx::ResultsDatabase;
        std::string error;
        require(db->open(":memory:", error), "the in-memory database does not open");
        return db;
    }();
    std::string error;
    vx::StoreOutcome first, again;
    require(database->store({message}, first, error), "the database failed");
    // Samples, captures and files are rows of their own; a status only
    // replaces the station's last one, and readings and unknown kinds are
    // live values that are not kept.
    const std::string kind = message.topic.substr(message.topic.rfind('/') + 1);
    const int problems = static_cast<int>(first.problems.size());
    if (kind == "sample" || kind == "capture" || kind == "file")
        require(first.stored + first.repeated + problems == 1, "a message not accounted for once");
    else
        require(first.stored + first.repeated == 0 && problems <= 1, "a status or reading counted as a row");
    for (const std::string& problem : first.problems)
        require(!problem.empty() && problem.find('\n') == std::string::npos, "a problem that is not one line");
    require(database->store({message}, again, error), "the database failed");
    require(again.stored == 0, "the same message stored twice");
    return 0;
}
