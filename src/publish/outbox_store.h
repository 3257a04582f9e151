#pragma once
// Where the MQTT client keeps the messages the broker has not acknowledged:
// one append-only file per client and broker instead of a file per message.
// Putting a message in and taking it out are one write each; a program killed
// at any moment finds every whole record at its next start. The file is
// written anew, with only what still waits, once most of it is spent.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

class OutboxStore {
public:
    explicit OutboxStore(std::string folder);
    OutboxStore(const OutboxStore&) = delete;
    OutboxStore& operator=(const OutboxStore&) = delete;
    ~OutboxStore();

    // Opens `name`'s store in the folder, creating both when missing, and takes
    // in what an earlier version kept as a folder of one file per message.
    bool open(const std::string& name, std::string& error);
    void close();
    bool isOpen() const;

    bool put(const std::string& key, const std::vector<std::string_view>& parts);
    bool get(const std::string& key, std::string& data) const;
    bool remove(const std::string& key);  // false when the key is not there
    bool contains(const std::string& key) const;
    std::vector<std::string> keys() const;
    bool clear();

    std::string path() const;
    // Bytes after the last whole record at open (a write cut off), which were dropped.
    std::uintmax_t droppedBytes() const { return droppedBytes_; }
    // Why the last put or remove that failed did so.
    std::string problem() const;

private:
    struct Entry {
        std::uint64_t offset = 0;  // of the data in the file
        std::uint32_t length = 0;
    };
    bool load(std::string& error);
    // The index of what waits, and the bytes its records take.
    void keep(const std::string& key, Entry entry);
    void drop(const std::string& key);
    void takeInLegacyFolder();
    bool append(char kind, const std::string& key, const std::vector<std::string_view>& parts,
                std::uint64_t& dataOffset);
    void compactIfSpent();
    bool rewrite();

    std::string folder_, name_;
    int fd_ = -1;
    std::uint64_t end_ = 0;        // the file's length
    std::uint64_t liveBytes_ = 0;  // of the records still wanted
    std::uintmax_t droppedBytes_ = 0;
    std::string problem_;
    std::map<std::string, Entry> entries_;
    mutable std::mutex mutex_;  // the client calls from its own threads
};

}  // namespace vx
