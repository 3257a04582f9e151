#include "publish/outbox_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vx {
namespace {

namespace fs = std::filesystem;

// A record: kind, key length, data length, key, data, then a check of all before it.
constexpr char kPut = 'P', kRemove = 'R';
constexpr std::string_view kMagic = "VX350 outbox 1\n";
constexpr std::size_t kHead = 1 + 4 + 4, kCheck = 4;
// Spent records are dropped once the file is this long and at least half spent.
constexpr std::uint64_t kRewriteAt = 1 << 20;

std::uint64_t record_size(std::size_t keyLength, std::uint64_t dataLength) {
    return kHead + keyLength + dataLength + kCheck;
}

std::uint32_t check_of(std::string_view bytes, std::uint32_t hash = 2166136261u) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    return hash;
}

void add_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

bool write_all(int fd, std::string_view bytes, std::uint64_t at) {
    while (!bytes.empty()) {
        const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::string record(char kind, const std::string& key, const std::vector<std::string_view>& parts) {
    std::size_t length = 0;
    for (std::string_view part : parts) length += part.size();
    std::string out;
    out.reserve(record_size(key.size(), length));
    out.push_back(kind);
    add_u32(out, static_cast<std::uint32_t>(key.size()));
    add_u32(out, static_cast<std::uint32_t>(length));
    out += key;
    for (std::string_view part : parts) out += part;
    add_u32(out, check_of(out));
    return out;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

OutboxStore::OutboxStore(std::string folder) : folder_(std::move(folder)) {}

OutboxStore::~OutboxStore() { close(); }

std::string OutboxStore::path() const { return folder_ + "/" + name_ + ".outbox"; }

bool OutboxStore::isOpen() const {
    const std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

bool OutboxStore::open(const std::string& name, std::string& error) {
    const std::lock_guard lock(mutex_);
    if (fd_ >= 0) return true;
    name_ = name;
    std::error_code made;
    fs::create_directories(folder_, made);
    fd_ = ::open(path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error = "cannot open the outbox " + path() + ": " + std::strerror(errno);
        return false;
    }
    // Two writers would write over each other's records.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "the outbox " + path() +
                                           " is in use by another program publishing as the same station to the "
                                           "same broker; give each program a station of its own"
                                     : "cannot lock the outbox " + path() + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    if (!load(error)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    takeInLegacyFolder();
    compactIfSpent();
    return true;
}

void OutboxStore::close() {
    const std::lock_guard lock(mutex_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    entries_.clear();
}

bool OutboxStore::load(std::string& error) {
    const std::string bytes = file_bytes(path());
    entries_.clear();
    liveBytes_ = 0;
    droppedBytes_ = 0;
    if (bytes.empty()) {
        end_ = 0;
        if (!write_all(fd_, kMagic, 0)) {
            error = "cannot write the outbox " + path() + ": " + std::strerror(errno);
            return false;
        }
        end_ = kMagic.size();
        return true;
    }
    if (!std::string_view(bytes).starts_with(kMagic)) {
        error = "the outbox " + path() + " is not an outbox file; move it away to publish";
        return false;
    }
    std::size_t at = kMagic.size();
    while (bytes.size() - at >= kHead + kCheck) {
        const char kind = bytes[at];
        const std::uint64_t keyLength = u32_at(bytes, at + 1), dataLength = u32_at(bytes, at + 5);
        const std::uint64_t size = record_size(keyLength, dataLength);
        if ((kind != kPut && kind != kRemove) || size > bytes.size() - at) break;
        const std::string_view whole(bytes.data() + at, size - kCheck);
        if (check_of(whole) != u32_at(bytes, at + size - kCheck)) break;
        const std::string key = bytes.substr(at + kHead, keyLength);
        if (kind == kPut) keep(key, {at + kHead + keyLength, static_cast<std::uint32_t>(dataLength)});
        else drop(key);
        at += size;
    }
    // What follows the last whole record is a write the program did not live to finish.
    droppedBytes_ = bytes.size() - at;
    end_ = at;
    if (droppedBytes_ > 0 && ftruncate(fd_, static_cast<off_t>(end_)) != 0) {
        error = "cannot repair the outbox " + path() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Earlier versions let the client keep a folder of one file per message.
void OutboxStore::takeInLegacyFolder() {
    const fs::path legacy = fs::path(folder_) / name_;
    std::error_code error;
    if (!fs::is_directory(legacy, error)) return;
    bool allTaken = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(legacy, error)) {
        const fs::path file = entry.path();
        if (file.extension() != ".msg") continue;
        const std::string data = file_bytes(file);
        std::uint64_t offset = 0;
        const std::string key = file.stem().string();
        if (append(kPut, key, {data}, offset)) {
            keep(key, {offset, static_cast<std::uint32_t>(data.size())});
            fs::remove(file, error);
        } else {
            allTaken = false;
        }
    }
    if (allTaken) fs::remove_all(legacy, error);
}

bool OutboxStore::append(char kind, const std::string& key, const std::vector<std::string_view>& parts,
                         std::uint64_t& dataOffset) {
    if (fd_ < 0) return false;
    const std::string bytes = record(kind, key, parts);
    // A record cut short is written over by the next one, which starts at the same place.
    if (!write_all(fd_, bytes, end_)) {
        problem_ = "cannot write the outbox " + path() + ": " + std::strerror(errno);
        return false;
    }
    dataOffset = end_ + kHead + key.size();
    end_ += bytes.size();
    return true;
}

void OutboxStore::keep(const std::string& key, Entry entry) {
    drop(key);
    entries_[key] = entry;
    liveBytes_ += record_size(key.size(), entry.length);
}

void OutboxStore::drop(const std::string& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return;
    liveBytes_ -= record_size(key.size(), found->second.length);
    entries_.erase(found);
}

bool OutboxStore::put(const std::string& key, const std::vector<std::string_view>& parts) {
    const std::lock_guard lock(mutex_);
    std::uint64_t offset = 0;
    if (!append(kPut, key, parts, offset)) return false;
    std::size_t length = 0;
    for (std::string_view part : parts) length += part.size();
    keep(key, {offset, static_cast<std::uint32_t>(length)});
    compactIfSpent();
    return true;
}

bool OutboxStore::get(const std::string& key, std::string& data) const {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end() || fd_ < 0) return false;
    data.resize(found->second.length);
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = pread(fd_, data.data() + done, data.size() - done,
                                static_cast<off_t>(found->second.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool OutboxStore::remove(const std::string& key) {
    const std::lock_guard lock(mutex_);
    std::uint64_t offset = 0;
    if (!entries_.contains(key) || !append(kRemove, key, {}, offset)) return false;
    drop(key);
    compactIfSpent();
    return true;
}

std::string OutboxStore::problem() const {
    const std::lock_guard lock(mutex_);
    return problem_;
}

bool OutboxStore::contains(const std::string& key) const {
    const std::lock_guard lock(mutex_);
    return entries_.contains(key);
}

std::vector<std::string> OutboxStore::keys() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) keys.push_back(key);
    return keys;
}

bool OutboxStore::clear() {
    const std::lock_guard lock(mutex_);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(kMagic.size())) != 0) return false;
    end_ = kMagic.size();
    entries_.clear();
    liveBytes_ = 0;
    return true;
}

// A rewrite that fails leaves the old file as it was, to be tried again at the next change.
void OutboxStore::compactIfSpent() {
    if (end_ >= kRewriteAt && liveBytes_ * 2 <= end_ - kMagic.size()) rewrite();
}

// Writes what still waits into a new file and puts it in the old one's place
// in one rename, so a kill leaves either file whole.
bool OutboxStore::rewrite() {
    const std::string fresh = path() + ".new";
    const int out = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return false;
    flock(out, LOCK_EX | LOCK_NB);  // a new file: nobody else holds it
    std::map<std::string, Entry> moved;
    std::uint64_t at = kMagic.size();
    bool written = write_all(out, kMagic, 0);
    for (auto it = entries_.begin(); written && it != entries_.end(); ++it) {
        std::string data(it->second.length, '\0');
        written = pread(fd_, data.data(), data.size(), static_cast<off_t>(it->second.offset)) ==
                  static_cast<ssize_t>(data.size());
        const std::string bytes = written ? record(kPut, it->first, {data}) : std::string();
        written = written && write_all(out, bytes, at);
        moved[it->first] = {at + kHead + it->first.size(), it->second.length};
        at += bytes.size();
    }
    written = written && fdatasync(out) == 0 && std::rename(fresh.c_str(), path().c_str()) == 0;
    if (!written) {
        ::close(out);
        ::unlink(fresh.c_str());
        return false;
    }
    ::close(fd_);
    fd_ = out;
    end_ = at;
    entries_ = std::move(moved);
    return true;
}

}  // namespace vx
