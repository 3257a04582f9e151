// The station's outbox file on a real disk: what is put in stays until it is
// removed, across a reopen, with its id and its numbers; damage, a cut and a
// full disk cost what they touch only, and say so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "publish/outbox_store.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Gives each test an outbox path in a folder of its own, named by process id and test name so that
// runs side by side do not meet. Tests go through reopened() for the store and through bytes() and
// write() for the raw file, which they change only while no store holds it open.
class OutboxStoreTest : public ::testing::Test {
protected:
    // Clears what an earlier run left but does not create the folder: opening a store does that. A
    // test that writes the file before the first open has to create the folder itself.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("outbox_store_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        path_ = (folder_ / "client-host-1883.outbox").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A store opened afresh, as at a program's next start.
    std::unique_ptr<OutboxStore> reopened() {
        // The store before it must be destroyed first, since a second open of the same path is
        // refused while the first lives. A failed open is recorded as a test failure, but the
        // store is returned all the same.
        auto store = std::make_unique<OutboxStore>(path_);
        std::string error;
        EXPECT_TRUE(store->open(error)) << error;
        return store;
    }
    static std::string payload(const OutboxStore& store, std::uint64_t number) {
        StoredMessage message;
        EXPECT_TRUE(store.get(number, message)) << number;
        return message.payload;
    }
    // Collects the waiting numbers in rising order. Asking again from *n + 1 steps over removed
    // ones: with 1, 2, 4 and 5 waiting it asks from 1, 2, 3, 5 and 6, and the last finds nothing.
    static std::vector<std::uint64_t> waiting(const OutboxStore& store) {
        std::vector<std::uint64_t> numbers;
        for (auto n = store.firstWaitingFrom(1); n; n = store.firstWaitingFrom(*n + 1)) numbers.push_back(*n);
        return numbers;
    }
    std::string bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // bytes are in the file before a store opens it.
    void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }

    fs::path folder_;
    // The store's side files take this path with an ending added: ".damaged", ".new" and
    // ".earlier".
    std::string path_;
};

TEST_F(OutboxStoreTest, MessagesKeepTheirNumbersAndTheOutboxItsIdUntilRemovedAcrossAReopen) {
    std::string id;
    {
        auto store = reopened();
        id = store->id();
        EXPECT_EQ(id.size(), 16u);
        for (const char* text : {"one", "two", "three", "four"}) EXPECT_TRUE(store->put("vx350/s/sample", text));
        // Both ends of the range are removed, so 2 and 3 go here and, with 4 removed below, only 1
        // is left.
        EXPECT_TRUE(store->remove(2, 3));
        EXPECT_TRUE(store->remove(9, 12));  // nothing there: nothing to do
        EXPECT_TRUE(store->remove(4, 4));
    }
    auto store = reopened();
    EXPECT_TRUE(store->notes().empty());
    EXPECT_EQ(store->id(), id);
    EXPECT_EQ(waiting(*store), std::vector<std::uint64_t>{1});
    EXPECT_EQ(payload(*store, 1), "one");
    // A number is never given twice in one outbox, also after the last was removed.
    EXPECT_EQ(store->nextNumber(), 5u);
    // Only the read permission for other users is checked.
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::others_read, fs::perms::none);
}

// A batch of samples grows in its place: each form is kept at once, the
// last one is what a reopen finds, and the earlier forms are spent bytes.
TEST_F(OutboxStoreTest, AMessageKeptAgainTakesTheNumberItHadAndItsEarlierFormsAreSpent) {
    {
        auto store = reopened();
        ASSERT_TRUE(store->put("vx350/s/samples", "[1]"));
        std::string grown = "[1";
        // The text is kept without its closing bracket, which each call adds, so message 1 becomes
        // "[1,2]", "[1,2,3]" and then "[1,2,3,4]".
        for (int sample = 2; sample <= 4; ++sample) {
            grown += "," + std::to_string(sample);
            ASSERT_TRUE(store->putAgain(1, "vx350/s/samples", grown + "]"));
        }
        ASSERT_TRUE(store->put("vx350/s/capture", "P-1"));
        // Number 7 was never given. The refusal uses up no number either: after the reopen the
        // next one is still 3.
        EXPECT_FALSE(store->putAgain(7, "vx350/s/samples", "[5]"));
        EXPECT_EQ(store->problem(), "message 7 does not wait in the outbox " + path_);
        EXPECT_EQ(payload(*store, 1), "[1,2,3,4]");
    }
    auto store = reopened();
    EXPECT_TRUE(store->notes().empty());
    EXPECT_EQ(waiting(*store), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(payload(*store, 1), "[1,2,3,4]");
    EXPECT_EQ(payload(*store, 2), "P-1");
    EXPECT_EQ(store->nextNumber(), 3u);

    // A flipped byte in its last form costs that change only, and says so.
    store.reset();
    std::string damaged = bytes();
    // Only the last form contains "3,4]", and the byte changed is its 4, which becomes a 5. The
    // text still looks whole, so the store has to notice the change by other means and fall back
    // to the form before, "[1,2,3]".
    damaged[damaged.rfind("3,4]") + 2] ^= 0x01;
    write(damaged);
    store = reopened();
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_NE(store->notes()[0].find("had 1 damaged record ("), std::string::npos) << store->notes()[0];
    EXPECT_NE(store->notes()[0].find("lost with it: the last change of message 1;"), std::string::npos)
        << store->notes()[0];
    EXPECT_EQ(payload(*store, 1), "[1,2,3]");

    // Forms written over and over are compacted away as removed messages are.
    const std::string form(4000, 'x');
    // About 2.4 MB of forms are written in all, so staying below 1 MiB shows that spent ones were
    // dropped along the way.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(store->putAgain(1, "vx350/s/samples", form + std::to_string(i)));
    EXPECT_LT(fs::file_size(path_), 1u << 20);
    store.reset();
    EXPECT_EQ(payload(*reopened(), 1), form + "599");
}

// One way of harming a closed outbox and what must survive it. The damage is a plain function
// pointer, so the lambdas given for it cannot capture anything.
struct DamageCase {
    const char* name;
    std::string (*damage)(std::string bytes);  // of a file holding messages 1 to 5
    const char* note;                          // the start of what the reading says
    std::vector<std::uint64_t> left;
};

TEST_F(OutboxStoreTest, DamageCostsWhatItTouchesOnlyAndIsToldAsWhatItIs) {
    const DamageCase cases[] = {
        {"a flipped byte in message 3",
         [](std::string b) {
             // Changes a letter inside the payload and leaves the record's length as it was.
             b[b.find("payload 3") + 2] ^= 0x01;
             return b;
         },
         "had 1 damaged record (", {1, 2, 4, 5}},
        {"a flipped byte in the length of message 2",
         [](std::string b) {
             // The offset reaches back from the payload into the bytes before it, so it depends on
             // how a record is laid out and must follow a change of that. Messages 3 to 5 still
             // have to be found although the length before them is wrong.
             b[b.find("payload 2") - 9] ^= 0x40;
             return b;
         },
         "had 1 damaged record (", {1, 3, 4, 5}},
        {"the file cut in message 5",
         [](std::string b) { return b.substr(0, b.find("payload 5") + 3); }, "ends in a record cut short (",
         {1, 2, 3, 4}},
        {"the file cut to nothing", [](std::string) { return std::string(); }, "was found empty", {}},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no file, so its messages are numbered from 1 again.
        fs::remove_all(folder_);
        std::string id;
        {
            auto store = reopened();
            id = store->id();
            for (int i = 1; i <= 5; ++i) ASSERT_TRUE(store->put("t", "payload " + std::to_string(i)));
        }
        const std::string damaged = c.damage(bytes());
        write(damaged);
        auto store = reopened();
        ASSERT_EQ(store->notes().size(), 1u);
        // Position 0 means that the note begins with this text; what follows it is left open here.
        EXPECT_EQ(store->notes()[0].find("the outbox " + path_ + " " + c.note), 0u) << store->notes()[0];
        EXPECT_EQ(waiting(*store), c.left);
        // A file cut to nothing no longer holds an id, so none is compared in that case.
        if (!c.left.empty()) EXPECT_EQ(store->id(), id);
        for (std::uint64_t n : c.left) EXPECT_EQ(payload(*store, n), "payload " + std::to_string(n));
        // Only the two cases with a flipped byte are checked for a kept copy, which must equal the
        // damaged bytes exactly. One of five messages is lost in each, hence "the other 4".
        if (std::string(c.note).starts_with("had")) {
            EXPECT_NE(store->notes()[0].find("the damaged file is kept as " + path_ + ".damaged; the other 4 messages wait"),
                      std::string::npos) << store->notes()[0];
            std::ifstream copy(path_ + ".damaged", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), damaged);
        }
        // Told once: the damage is gone from the file.
        store.reset();
        EXPECT_TRUE(reopened()->notes().empty());
    }
}

// The flip touches the payload alone, so the record's own number can still be told in the note.
TEST_F(OutboxStoreTest, TheNumberOfAFlippedMessageIsNamed) {
    {
        auto store = reopened();
        for (int i = 1; i <= 3; ++i) ASSERT_TRUE(store->put("t", "payload " + std::to_string(i)));
    }
    std::string b = bytes();
    b[b.find("payload 2") + 1] ^= 0x04;
    write(b);
    auto store = reopened();
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_NE(store->notes()[0].find("lost with it: message 2;"), std::string::npos) << store->notes()[0];
}

// A disk that takes only part of a record, as a full one does.
TEST_F(OutboxStoreTest, AWriteTheDiskRefusesIsNamedAndLeavesNothingBehind) {
    auto store = reopened();
    ASSERT_TRUE(store->put("t", "fits"));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with EFBIG instead, whose text is the "File too large" expected
    // below.
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = before;
    // Ten bytes of room let the record begin but not end. Only the soft limit is lowered, so the
    // process may raise it again afterwards.
    tight.rlim_cur = fs::file_size(path_) + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool put = store->put("t", std::string(300, 'x'));
    // The limit and the signal hold for the whole process, so both are put back before the result
    // is checked.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(put);
    EXPECT_EQ(store->problem(), "cannot write the outbox " + path_ + ": File too large");
    // The refused message took no number: the next one put becomes 2, and the reopen finds 1 and 2
    // with no note of a record cut short.
    EXPECT_EQ(store->nextNumber(), 2u);

    EXPECT_TRUE(store->put("t", "after the disk had room"));
    store.reset();
    store = reopened();
    EXPECT_TRUE(store->notes().empty());
    EXPECT_EQ(waiting(*store), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(payload(*store, 2), "after the disk had room");
}

TEST_F(OutboxStoreTest, ASpentFileIsWrittenAnewWithWhatStillWaits) {
    const std::string text(300, 'x');
    {
        auto store = reopened();
        EXPECT_TRUE(store->put("t", "still here"));
        // Each round removes the message it has just put, whose number is nextNumber() - 1, while
        // message 1 waits throughout. The payloads alone come to 6 MB, well over the 2 MiB allowed
        // below.
        for (int i = 0; i < 20000; ++i) {
            ASSERT_TRUE(store->put("t", text));
            ASSERT_TRUE(store->remove(store->nextNumber() - 1, store->nextNumber() - 1));
        }
        EXPECT_EQ(payload(*store, 1), "still here");
    }
    EXPECT_LT(fs::file_size(path_), 2u << 20) << "20,000 spent messages of 300 bytes";
    EXPECT_FALSE(fs::exists(path_ + ".new"));
    auto store = reopened();
    EXPECT_EQ(waiting(*store), std::vector<std::uint64_t>{1});
    // Message 1 and the 20,000 after it used the numbers up to 20001, and writing the file anew
    // must not start the count again.
    EXPECT_EQ(store->nextNumber(), 20002u);
    // Nothing waiting: the file shrinks to its head.
    EXPECT_TRUE(store->remove(1, 1));
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(store->put("t", text));
        // The range may reach past the last number given, here by one. The 300 payloads make
        // 90,000 bytes, more than the 64 KiB allowed, so the file must have shrunk on the way.
        ASSERT_TRUE(store->remove(1, store->nextNumber()));
    }
    EXPECT_LT(fs::file_size(path_), 64u << 10);
}

// Two programs publishing as one station to one broker would share the file.
TEST_F(OutboxStoreTest, ASecondWriterIsRefusedWithTheReason) {
    // Both stores live in this one process, so the refusal has to work between two stores here as
    // it does between two programs.
    auto first = reopened();
    OutboxStore second(path_);
    std::string error;
    EXPECT_FALSE(second.open(error));
    EXPECT_EQ(error, "the outbox " + path_ +
                         " is in use by another program publishing as the same station to the same broker; give "
                         "each program a station of its own");
    // Destroying the first store frees the file, and the store that was refused can then be opened
    // without being made anew.
    first.reset();
    EXPECT_TRUE(second.open(error)) << error;
}

TEST_F(OutboxStoreTest, AFileThatIsNoOutboxIsNamedAndLeftAlone) {
    // The file is written before any store has been opened, so its folder has to be made here.
    fs::create_directories(folder_);
    write("somebody's notes\n");
    OutboxStore store(path_);
    std::string error;
    EXPECT_FALSE(store.open(error));
    EXPECT_EQ(error, "the outbox " + path_ + " is not an outbox file; move it away to publish");
    // The refusal must not have changed a byte of a file that belongs to somebody else.
    EXPECT_EQ(bytes(), "somebody's notes\n");
}

TEST_F(OutboxStoreTest, AnEarlierVersionsOutboxIsSetAsideAndSaidSo) {
    fs::create_directories(folder_);
    // Unlike a foreign file, one that begins as an earlier outbox does not stop the open: it is
    // moved aside and a new outbox takes its place.
    write("VX350 outbox 1\nP....");
    auto store = reopened();
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes()[0], "the outbox " + path_ + " was of an earlier version; it is kept as " + path_ +
                                     ".earlier and its messages are not sent");
    EXPECT_TRUE(fs::exists(path_ + ".earlier"));
    EXPECT_TRUE(store->put("t", "new"));
}

}  // namespace
}  // namespace vx::test
