#pragma once
// The station's own outbox: every durable message stays in one append-only
// file until a collector says its database holds it. The file carries the
// outbox's id and the counter that numbers its messages, so both outlive the
// program. Each record has a check of its own: a damaged one costs itself
// only, and a spent file is written anew with what still waits.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct StoredMessage {
    std::string topic, payload;
};

class OutboxStore {
public:
    explicit OutboxStore(std::string path);
    OutboxStore(const OutboxStore&) = delete;
    OutboxStore& operator=(const OutboxStore&) = delete;
    ~OutboxStore();

    // Opens the file, or makes it with a new id; false with the reason when it
    // cannot be used. What the file's reading found is in notes().
    bool open(std::string& error);
    void close();

    const std::string& id() const { return id_; }
    // The number the next message takes: 1, 2, 3, ... never twice in one outbox.
    std::uint64_t nextNumber() const { return next_; }
    // Keeps the message under nextNumber(); false, with problem(), when the disk refuses it.
    bool put(std::string_view topic, std::string_view payload);
    // Keeps the message anew under a number that waits, in place of what it held: a batch that grew.
    bool putAgain(std::uint64_t number, std::string_view topic, std::string_view payload);
    bool get(std::uint64_t number, StoredMessage& message) const;
    // Drops the waiting messages numbered first to last; false when the disk refuses the record of it.
    bool remove(std::uint64_t first, std::uint64_t last);
    // The lowest waiting number at `from` or above.
    std::optional<std::uint64_t> firstWaitingFrom(std::uint64_t from) const;
    std::size_t count() const { return entries_.size(); }

    const std::string& path() const { return path_; }
    // What the reading at open found wrong with the file, a line each.
    const std::vector<std::string>& notes() const { return notes_; }
    // Why the last put or remove that failed did so.
    const std::string& problem() const { return problem_; }

private:
    struct Entry {
        std::uint64_t offset = 0;  // of the topic in the file; the payload follows it
        std::uint32_t topicLength = 0, payloadLength = 0;
    };
    bool load(bool made, std::string& error);
    bool startFile(std::string& error);
    bool append(const std::string& bytes);
    bool keep(std::uint64_t number, std::string_view topic, std::string_view payload);
    void takeIdFromWaitingMessages();
    std::string keepDamagedCopy(const std::string& bytes);
    void compactIfSpent();
    bool rewrite();

    std::string path_;
    int fd_ = -1;
    std::string id_;
    std::uint64_t next_ = 1;
    std::uint64_t end_ = 0;        // the file's length
    std::uint64_t liveBytes_ = 0;  // of the records still wanted
    std::vector<std::string> notes_;
    std::string problem_;
    std::map<std::uint64_t, Entry> entries_;
};

}  // namespace vx
