// The outbox file on a real disk: what is put in stays until it is taken out,
// across a reopen, a write cut short, a rewrite and an earlier version's folder.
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

class OutboxStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("outbox_store_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A store opened afresh on the folder, as at a program's next start.
    std::unique_ptr<OutboxStore> reopened() {
        auto store = std::make_unique<OutboxStore>(folder_.string());
        std::string error;
        EXPECT_TRUE(store->open("client-host-1883", error)) << error;
        return store;
    }

    static std::string data(const OutboxStore& store, const std::string& key) {
        std::string bytes;
        EXPECT_TRUE(store.get(key, bytes)) << key;
        return bytes;
    }

    fs::path folder_;
};

TEST_F(OutboxStoreTest, WhatIsPutStaysUntilRemovedAcrossAReopen) {
    {
        auto store = reopened();
        EXPECT_TRUE(store->put("c-1", {"first"}));
        EXPECT_TRUE(store->put("c-2", {"sec", "ond"}));
        EXPECT_TRUE(store->put("c-3", {std::string_view("\0binary\n", 8)}));
        EXPECT_TRUE(store->put("c-1", {"first again"}));
        EXPECT_TRUE(store->remove("c-2"));
        EXPECT_FALSE(store->remove("c-2"));
        EXPECT_FALSE(store->remove("s-9"));
    }
    auto store = reopened();
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"c-1", "c-3"}));
    EXPECT_EQ(data(*store, "c-1"), "first again");
    EXPECT_EQ(data(*store, "c-3"), std::string("\0binary\n", 8));
    EXPECT_FALSE(store->contains("c-2"));
    EXPECT_EQ(store->droppedBytes(), 0u);
    EXPECT_EQ(fs::status(store->path()).permissions() & fs::perms::others_read, fs::perms::none);

    EXPECT_TRUE(store->clear());
    store.reset();
    EXPECT_TRUE(reopened()->keys().empty());
}

TEST_F(OutboxStoreTest, AWriteCutShortLosesOnlyItselfAndIsWrittenOver) {
    std::string path;
    {
        auto store = reopened();
        EXPECT_TRUE(store->put("s-1", {"kept"}));
        EXPECT_TRUE(store->put("s-2", {"cut off by a kill"}));
        path = store->path();
    }
    fs::resize_file(path, fs::file_size(path) - 3);
    {
        auto store = reopened();
        EXPECT_EQ(store->keys(), std::vector<std::string>{"s-1"});
        EXPECT_GT(store->droppedBytes(), 0u);
        EXPECT_TRUE(store->put("s-3", {"after the cut"}));
    }
    auto store = reopened();
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"s-1", "s-3"}));
    EXPECT_EQ(data(*store, "s-3"), "after the cut");
    EXPECT_EQ(store->droppedBytes(), 0u);
}

// A disk that takes only part of a record, as a full one does.
TEST_F(OutboxStoreTest, AWriteTheDiskRefusesIsNamedAndWrittenOverOnceThereIsRoom) {
    auto store = reopened();
    ASSERT_TRUE(store->put("c-1", {"fits"}));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = before;
    tight.rlim_cur = fs::file_size(store->path()) + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool put = store->put("c-2", {std::string(300, 'x')});
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(put);
    EXPECT_EQ(store->problem(), "cannot write the outbox " + store->path() + ": File too large");
    EXPECT_FALSE(store->contains("c-2"));

    EXPECT_TRUE(store->put("c-3", {"after the disk had room"}));
    store.reset();
    store = reopened();
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"c-1", "c-3"}));
    EXPECT_EQ(data(*store, "c-3"), "after the disk had room");
}

TEST_F(OutboxStoreTest, ASpentFileIsWrittenAnewWithWhatStillWaits) {
    const std::string payload(300, 'x');
    std::string path;
    {
        auto store = reopened();
        EXPECT_TRUE(store->put("c-waiting", {"still here"}));
        for (int i = 0; i < 20000; ++i) {
            const std::string key = "c-" + std::to_string(i);
            ASSERT_TRUE(store->put(key, {payload}));
            ASSERT_TRUE(store->remove(key));
        }
        path = store->path();
        EXPECT_EQ(data(*store, "c-waiting"), "still here");
    }
    EXPECT_LT(fs::file_size(path), 2u << 20) << "20,000 spent messages of 300 bytes";
    EXPECT_FALSE(fs::exists(path + ".new"));
    auto store = reopened();
    EXPECT_EQ(store->keys(), std::vector<std::string>{"c-waiting"});
    EXPECT_EQ(data(*store, "c-waiting"), "still here");
}

TEST_F(OutboxStoreTest, AnEarlierVersionsFolderOfMessagesIsTakenIn) {
    const fs::path legacy = folder_ / "client-host-1883";
    fs::create_directories(legacy);
    std::ofstream(legacy / "c-1.msg") << "waited in a file";
    std::ofstream(legacy / "s-2.msg") << "in flight";
    auto store = reopened();
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"c-1", "s-2"}));
    EXPECT_EQ(data(*store, "c-1"), "waited in a file");
    EXPECT_FALSE(fs::exists(legacy));
    store.reset();
    EXPECT_EQ(reopened()->keys().size(), 2u);
}

// Two programs publishing as one station to one broker would share the file.
TEST_F(OutboxStoreTest, ASecondWriterIsRefusedWithTheReason) {
    auto first = reopened();
    OutboxStore second(folder_.string());
    std::string error;
    EXPECT_FALSE(second.open("client-host-1883", error));
    EXPECT_EQ(error, "the outbox " + first->path() +
                         " is in use by another program publishing as the same station to the same broker; give "
                         "each program a station of its own");
    first.reset();
    EXPECT_TRUE(second.open("client-host-1883", error)) << error;
}

TEST_F(OutboxStoreTest, AFileThatIsNoOutboxIsNamedAndLeftAlone) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / "client-host-1883.outbox") << "somebody's notes\n";
    OutboxStore store(folder_.string());
    std::string error;
    EXPECT_FALSE(store.open("client-host-1883", error));
    EXPECT_NE(error.find("client-host-1883.outbox is not an outbox file"), std::string::npos) << error;
    std::ifstream in(folder_ / "client-host-1883.outbox");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "somebody's notes\n");
}

}  // namespace
}  // namespace vx::test
