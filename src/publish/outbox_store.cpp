/*
 * Keeps waiting messages in one append-only file, with a map from each number to its place in that
 * file. open() locks the file and load() reads the records in order to rebuild entries_, id_ and
 * next_. After that put(), putAgain() and remove() write a record through append() first and
 * change the map once it is written. get() reads the text back from the file, since the map holds
 * offsets and lengths. end_ and liveBytes_ follow every change, because compactIfSpent() decides
 * by them when rewrite() replaces the file. put() fails until open() has succeeded.
 */
#include "publish/outbox_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace vx {
namespace {

namespace fs = std::filesystem;

// A record: marker, kind, number, two lengths, their bytes, then a check of all before it.
// The marker lets the reading find the next record after a damaged one.
constexpr std::string_view kMarker = "\x1eVX";
// The number and the two parts differ by kind: kIdentity has the next free number and the id, kPut
// has the message's number, topic and payload, and kRemove has the first number dropped, an empty
// part and the last number in 8 bytes.
constexpr char kIdentity = 'I', kPut = 'P', kRemove = 'R';
constexpr std::string_view kMagic = "VX350 outbox 2\n", kEarlierMagic = "VX350 outbox 1\n";
// Offsets in a head: marker 0, kind 3, number 4, lengths 12 and 16, so the first part starts at
// 20. A topic of 10 bytes with a payload of 100 makes a record of 20 + 10 + 100 + 4 = 134 bytes.
constexpr std::size_t kHead = 3 + 1 + 8 + 4 + 4, kCheck = 4;
// No message comes near this; a length above it is damage.
constexpr std::uint64_t kLongestPart = 16u << 20;
// Spent records are dropped once the file is this long and at least half spent,
// or once nothing waits in a file of more than kSpentEmpty bytes.
constexpr std::uint64_t kRewriteAt = 1 << 20, kSpentEmpty = 64 << 10;
constexpr int kDamagedNames = 100;

// 32-bit FNV-1a. The product wraps at 32 bits by design, and the loop takes unsigned chars so that
// bytes above 127 are not sign-extended into the hash.
std::uint32_t check_of(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    return hash;
}

// Lowest byte first whatever the machine's own order, so le_at() reads back the same value: 300 in
// 4 bytes goes out as 2c 01 00 00.
void add_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The caller sees to it that at + count lies within bytes. The step through unsigned char keeps a
// byte such as 0xff from filling the higher bits.
std::uint64_t le_at(std::string_view bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The check is computed over out as it stands, so it must be added last. Both lengths are written
// as 4 bytes.
std::string record(char kind, std::uint64_t number, std::string_view first, std::string_view second = {}) {
    std::string out;
    out.reserve(kHead + first.size() + second.size() + kCheck);
    out += kMarker;
    out.push_back(kind);
    add_le(out, number, 8);
    add_le(out, first.size(), 4);
    add_le(out, second.size(), 4);
    out += first;
    out += second;
    add_le(out, check_of(out), 4);
    return out;
}

// Short means that the bytes end before the record does, Damaged that they cannot be a record.
// Fields not reached keep their zeros, so a kind of 0 tells load() that no number was read.
struct Parsed {
    enum Outcome { Whole, Short, Damaged } outcome = Damaged;
    char kind = 0;
    std::uint64_t number = 0, firstLength = 0, secondLength = 0, size = 0;
};

// Needs at to be no greater than bytes.size(), since substr throws beyond it. Whole is given last
// of all, after the marker, kind, lengths and check have each held.
Parsed parse(std::string_view bytes, std::size_t at) {
    Parsed p;
    const std::string_view rest = bytes.substr(at);
    if (rest.size() < kHead) {
        // A head cut short still starts as one does.
        const std::size_t seen = std::min(rest.size(), kMarker.size());
        if (rest.substr(0, seen) == kMarker.substr(0, seen)) p.outcome = Parsed::Short;
        return p;
    }
    if (!rest.starts_with(kMarker)) return p;
    p.kind = rest[3];
    p.number = le_at(rest, 4, 8);
    p.firstLength = le_at(rest, 12, 4);
    p.secondLength = le_at(rest, 16, 4);
    // The limit on the lengths comes before the size is worked out, so a damaged length of some
    // gigabytes counts as damage and not as a record cut short.
    if ((p.kind != kIdentity && p.kind != kPut && p.kind != kRemove) || p.firstLength > kLongestPart ||
        p.secondLength > kLongestPart)
        return p;
    p.size = kHead + p.firstLength + p.secondLength + kCheck;
    if (p.size > rest.size()) {
        p.outcome = Parsed::Short;
        return p;
    }
    if (check_of(rest.substr(0, p.size - kCheck)) == le_at(rest, p.size - kCheck, 4)) p.outcome = Parsed::Whole;
    return p;
}

// The next whole record after `at`, or the end.
std::size_t next_whole(std::string_view bytes, std::size_t at) {
    // A marker may also occur by chance within a payload, so a find counts only when a whole
    // record with a matching check starts there. The search starts at at + 1 to get past the
    // record that failed.
    for (std::size_t next = bytes.find(kMarker, at + 1); next != std::string_view::npos;
         next = bytes.find(kMarker, next + 1))
        if (parse(bytes, next).outcome == Parsed::Whole) return next;
    return bytes.size();
}

// pwrite may take fewer bytes than asked, so the rest goes on from where it stopped. A result of 0
// counts as failure, which keeps the loop from running forever. On a failed call errno is left for
// the caller's message.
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

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string new_id() {
    std::random_device random;
    // Two 32-bit values of 8 hex digits each make 16 characters, and the 17th holds the
    // terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

std::string count_text(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

OutboxStore::OutboxStore(std::string path) : path_(std::move(path)) {}

OutboxStore::~OutboxStore() { close(); }

bool OutboxStore::open(std::string& error) {
    if (fd_ >= 0) return true;
    std::error_code ignored;
    fs::create_directories(fs::path(path_).parent_path(), ignored);
    // A file found empty was cut to nothing; one made now is empty too.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool made = fd_ >= 0;
    if (!made && errno == EEXIST) fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot open the outbox " + path_ + ": " + std::strerror(errno);
        return false;
    }
    // Two writers would write over each other's records.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? "the outbox " + path_ +
                                           " is in use by another program publishing as the same station to the "
                                           "same broker; give each program a station of its own"
                                     : "cannot lock the outbox " + path_ + ": " + std::strerror(errno);
        close();
        return false;
    }
    if (!load(made, error)) {
        close();
        return false;
    }
    compactIfSpent();
    return true;
}

// Leaves id_, next_ and notes_ as they were; load() sets them anew at the next open(). The waiting
// messages stay in the file.
void OutboxStore::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    entries_.clear();
}

// Cuts the file to nothing and writes the magic and an identity record. With a 16-character id
// that is 15 + 20 + 16 + 4 = 55 bytes, all of them live.
bool OutboxStore::startFile(std::string& error) {
    id_ = new_id();
    next_ = 1;
    const std::string bytes = std::string(kMagic) + record(kIdentity, next_, id_);
    if (ftruncate(fd_, 0) != 0 || !write_all(fd_, bytes, 0)) {
        error = "cannot write the outbox " + path_ + ": " + std::strerror(errno);
        return false;
    }
    end_ = liveBytes_ = bytes.size();
    return true;
}

bool OutboxStore::load(bool made, std::string& error) {
    const std::string bytes = file_bytes(path_);
    entries_.clear();
    notes_.clear();
    id_.clear();
    next_ = 1;
    if (bytes.empty()) {
        if (!made) notes_.push_back("the outbox " + path_ + " was found empty: whatever waited in it is lost");
        return startFile(error);
    }
    if (std::string_view(bytes).starts_with(kEarlierMagic)) {
        const std::string aside = path_ + ".earlier";
        if (std::rename(path_.c_str(), aside.c_str()) != 0) {
            error = "cannot set the earlier version's outbox " + path_ + " aside: " + std::strerror(errno);
            return false;
        }
        notes_.push_back("the outbox " + path_ + " was of an earlier version; it is kept as " + aside +
                         " and its messages are not sent");
        ::close(fd_);
        // The old name is free after the rename, so O_CREAT makes a new file here. The lock on the
        // old one went with its descriptor, so the new file needs its own.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            error = "cannot open the outbox " + path_ + ": " + std::strerror(errno);
            return false;
        }
        return startFile(error);
    }
    const bool magicWhole = std::string_view(bytes).starts_with(kMagic);
    // A damaged magic is forgiven when a whole record follows at offset 15, and is then counted as
    // one damaged record of 15 bytes. Any other file is refused before a byte of it is changed.
    if (!magicWhole && (bytes.size() < kMagic.size() || parse(bytes, kMagic.size()).outcome != Parsed::Whole)) {
        error = "the outbox " + path_ + " is not an outbox file; move it away to publish";
        return false;
    }
    std::uint64_t damagedRecords = magicWhole ? 0 : 1, damagedBytes = magicWhole ? 0 : kMagic.size();
    std::vector<std::uint64_t> damagedNumbers;
    std::uint64_t cutBytes = 0;
    std::size_t at = kMagic.size();
    while (at < bytes.size()) {
        const Parsed p = parse(bytes, at);
        if (p.outcome != Parsed::Whole) {
            // A record that seems to run past the end counts as cut short only when no whole
            // record follows. If one does follow, a damaged length is to blame, and the bytes up
            // to it count as damage.
            const std::size_t next = next_whole(bytes, at);
            if (next == bytes.size() && p.outcome == Parsed::Short) {
                cutBytes = bytes.size() - at;
            } else {
                ++damagedRecords;
                damagedBytes += next - at;
                if (p.kind == kPut) damagedNumbers.push_back(p.number);
            }
            at = next;
            continue;
        }
        const std::string_view first(bytes.data() + at + kHead, p.firstLength);
        if (p.kind == kIdentity) {
            id_ = first;
            // The identity's number matters after a rewrite: removed messages have left no record
            // by then, and without it their numbers would be given out again.
            next_ = std::max(next_, p.number);
        } else if (p.kind == kPut) {
            // A later form of a damaged one makes up for it.
            std::erase(damagedNumbers, p.number);
            entries_.insert_or_assign(
                p.number, Entry{at + kHead, static_cast<std::uint32_t>(p.firstLength),
                                static_cast<std::uint32_t>(p.secondLength)});
            next_ = std::max(next_, p.number + 1);
        } else if (p.secondLength == 8) {
            // The last number dropped sits in the second part. It also raises next_, so numbers
            // stay used even when the records that put them were damaged.
            const std::uint64_t last = le_at(bytes, at + kHead + p.firstLength, 8);
            entries_.erase(entries_.lower_bound(p.number), entries_.upper_bound(last));
            next_ = std::max(next_, last + 1);
        }
        at += p.size;
    }
    end_ = bytes.size();
    // The id comes before the sum because its length is part of liveBytes_, and after the loop
    // because it is looked for in a message that waits.
    if (id_.empty()) takeIdFromWaitingMessages();
    liveBytes_ = kMagic.size() + kHead + id_.size() + kCheck;
    for (const auto& [number, entry] : entries_)
        liveBytes_ += kHead + entry.topicLength + entry.payloadLength + kCheck;
    const std::string waiting = count_text(entries_.size(), "message waits", "messages wait");
    if (damagedRecords > 0) {
        std::string line = "the outbox " + path_ + " had " +
                           count_text(damagedRecords, "damaged record", "damaged records") + " (" +
                           count_text(damagedBytes, "byte", "bytes") + ")";
        if (!damagedNumbers.empty()) {
            line += ", lost with it:";
            // A damaged number that still waits has an earlier whole record, from before a
            // putAgain(), so its last change is lost and not the message.
            for (std::size_t i = 0; i < damagedNumbers.size(); ++i)
                line += std::string(i ? ", " : " ") +
                        (entries_.contains(damagedNumbers[i]) ? "the last change of message " : "message ") +
                        std::to_string(damagedNumbers[i]);
        }
        // The copy must be made before rewrite() below, which puts a file without the damaged
        // bytes in this one's place.
        line += "; " + keepDamagedCopy(bytes) + "; the other " + waiting;
        notes_.push_back(line);
    }
    if (cutBytes > 0)
        notes_.push_back("the outbox " + path_ + " ends in a record cut short (" + count_text(cutBytes, "byte", "bytes") +
                         "): its last write did not finish, or the file was cut; that message is lost, " + waiting);
    // The damage goes, so that the next start does not tell it again.
    if ((damagedRecords > 0 || cutBytes > 0) && !rewrite()) {
        error = "cannot write the outbox " + path_ + " anew: " + std::strerror(errno);
        return false;
    }
    return true;
}

// A damaged identity record leaves the id in the messages that carry it.
void OutboxStore::takeIdFromWaitingMessages() {
    constexpr std::string_view member = "\"outbox\":\"";
    StoredMessage message;
    // Looks in the lowest waiting message, as plain text. In {"outbox":"0123456789abcdef"} the
    // member is found at 1 and is 10 long, so the id starts at 11, the closing quote is at 27 and
    // the length is 27 - 1 - 10 = 16.
    if (!entries_.empty() && get(entries_.begin()->first, message)) {
        const std::size_t at = message.payload.find(member);
        const std::size_t end = at == std::string::npos ? at : message.payload.find('"', at + member.size());
        if (end != std::string::npos) id_ = message.payload.substr(at + member.size(), end - at - member.size());
    }
    if (id_.empty()) {
        // Nothing waits that carries the old one: a new id numbers from 1 again without a clash.
        id_ = new_id();
        next_ = 1;
    }
}

// Beside the outbox, under a name that says what it is; never removed.
std::string OutboxStore::keepDamagedCopy(const std::string& bytes) {
    // Takes the first free name of .damaged, .damaged-2 and so on to .damaged-100, so an earlier
    // copy is not written over. What it returns is a clause that load() sets into its note.
    for (int number = 1; number <= kDamagedNames; ++number) {
        const std::string name = path_ + ".damaged" + (number == 1 ? "" : "-" + std::to_string(number));
        if (fs::exists(name)) continue;
        std::ofstream out(name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, since buffered bytes may fail to reach the disk as late as here.
        out.close();
        if (out) return "the damaged file is kept as " + name;
        return "a copy of the damaged file could not be written as " + name;
    }
    return "no copy of the damaged file was kept: " + std::to_string(kDamagedNames) + " copies are there already";
}

// end_ moves on only when the whole record is in, so after a failure the next record starts at the
// same place. The reason is put into problem_ before ftruncate can change errno.
bool OutboxStore::append(const std::string& bytes) {
    if (fd_ < 0) {
        problem_ = "the outbox " + path_ + " is not open";
        return false;
    }
    if (!write_all(fd_, bytes, end_)) {
        problem_ = "cannot write the outbox " + path_ + ": " + std::strerror(errno);
        // What part of the record went in would read as a record cut short at the next start;
        // a disk that refuses this too leaves it to be told so.
        (void)!ftruncate(fd_, static_cast<off_t>(end_));
        return false;
    }
    end_ += bytes.size();
    return true;
}

bool OutboxStore::put(std::string_view topic, std::string_view payload) {
    if (!keep(next_, topic, payload)) return false;
    // A put that fails leaves next_ alone, and the number goes to the next message. It moves on
    // before compactIfSpent(), since a rewrite writes next_ into the new identity record.
    ++next_;
    compactIfSpent();
    return true;
}

bool OutboxStore::putAgain(std::uint64_t number, std::string_view topic, std::string_view payload) {
    const auto found = entries_.find(number);
    if (found == entries_.end()) {
        problem_ = "message " + std::to_string(number) + " does not wait in the outbox " + path_;
        return false;
    }
    // A copy, because keep() overwrites this entry. keep() adds the new record's bytes and the old
    // one's are taken off after it: growing from 134 to 154 bytes adds 20 to liveBytes_ but 154 to
    // end_.
    const Entry before = found->second;
    if (!keep(number, topic, payload)) return false;
    liveBytes_ -= kHead + before.topicLength + before.payloadLength + kCheck;
    compactIfSpent();
    return true;
}

// A later record of a number takes the place of the earlier at the next reading too.
bool OutboxStore::keep(std::uint64_t number, std::string_view topic, std::string_view payload) {
    const std::string bytes = record(kPut, number, topic, payload);
    if (!append(bytes)) return false;
    // append() has already moved end_ past the record, so its start is counted back. A record of
    // 134 bytes written at 55 leaves end_ at 189, and the topic is at 189 - 134 + 20 = 75.
    entries_[number] = {end_ - bytes.size() + kHead, static_cast<std::uint32_t>(topic.size()),
                        static_cast<std::uint32_t>(payload.size())};
    liveBytes_ += bytes.size();
    return true;
}

// Leaves message untouched on failure, since both parts are set after the last byte is read. pread
// takes its own position, so reading and writing do not disturb each other. A file that ends too
// early gives n of 0 and false.
bool OutboxStore::get(std::uint64_t number, StoredMessage& message) const {
    const auto found = entries_.find(number);
    if (found == entries_.end() || fd_ < 0) return false;
    std::string data(found->second.topicLength + found->second.payloadLength, '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = pread(fd_, data.data() + done, data.size() - done,
                                static_cast<off_t>(found->second.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    message.topic = data.substr(0, found->second.topicLength);
    message.payload = data.substr(found->second.topicLength);
    return true;
}

bool OutboxStore::remove(std::uint64_t first, std::uint64_t last) {
    // Numbers in the range that do not wait are passed over: with 3, 5 and 9 waiting, 4 to 8 drops
    // 5. A range with nothing in it succeeds without a write.
    const auto from = entries_.lower_bound(first), to = entries_.upper_bound(last);
    if (first > last || from == to) return true;
    std::string end;
    add_le(end, last, 8);
    // The record goes first: if the disk refuses it, the map still holds the messages, as the file
    // does.
    if (!append(record(kRemove, first, {}, end))) return false;
    for (auto it = from; it != to; ++it) liveBytes_ -= kHead + it->second.topicLength + it->second.payloadLength + kCheck;
    entries_.erase(from, to);
    compactIfSpent();
    return true;
}

// Asking again from the number found plus one walks the waiting messages in order. With 3 and 7
// waiting, 4 gives 7 and 8 gives nothing.
std::optional<std::uint64_t> OutboxStore::firstWaitingFrom(std::uint64_t from) const {
    const auto found = entries_.lower_bound(from);
    if (found == entries_.end()) return std::nullopt;
    return found->first;
}

// A rewrite that fails leaves the old file as it was, to be tried again at the next change.
void OutboxStore::compactIfSpent() {
    // The min keeps the unsigned difference from wrapping. A file of 1,048,576 bytes is rewritten
    // at 524,288 live bytes or fewer. With nothing waiting and 55 live bytes, it is rewritten from
    // 65,591 bytes on, when 65,536 are spent.
    const std::uint64_t spent = end_ - std::min(end_, liveBytes_);
    if ((end_ >= kRewriteAt && liveBytes_ * 2 <= end_) || (entries_.empty() && spent >= kSpentEmpty)) rewrite();
}

// Writes what still waits into a new file and puts it in the old one's place
// in one rename, so a kill leaves either file whole.
bool OutboxStore::rewrite() {
    const std::string fresh = path_ + ".new";
    const int out = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return false;
    // A lock belongs to the opened file and not to its name, so the new file is locked before the
    // rename gives it the outbox's name.
    flock(out, LOCK_EX | LOCK_NB);  // a new file: nobody else holds it
    // New places are gathered apart, because get() needs entries_ and fd_ to describe the old file
    // until the last message is copied. After a failure both are still right.
    std::map<std::uint64_t, Entry> moved;
    std::string head = std::string(kMagic) + record(kIdentity, next_, id_);
    std::uint64_t at = head.size();
    bool written = write_all(out, head, 0);
    for (auto it = entries_.begin(); written && it != entries_.end(); ++it) {
        StoredMessage message;
        written = get(it->first, message);
        const std::string bytes = written ? record(kPut, it->first, message.topic, message.payload) : std::string();
        written = written && write_all(out, bytes, at);
        moved[it->first] = {at + kHead, it->second.topicLength, it->second.payloadLength};
        at += bytes.size();
    }
    // The data is forced to disk before the rename; the other way round, a power loss could leave
    // the outbox's name on a file whose contents never arrived.
    written = written && fdatasync(out) == 0 && std::rename(fresh.c_str(), path_.c_str()) == 0;
    if (!written) {
        ::close(out);
        ::unlink(fresh.c_str());
        return false;
    }
    ::close(fd_);
    fd_ = out;
    // Nothing in the new file is spent, so both counts start equal.
    end_ = liveBytes_ = at;
    entries_ = std::move(moved);
    return true;
}

}  // namespace vx
