// The page server's connections: one that comes after many held ones is
// served at once, up to the bound of threads; a stop waits for every one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "web/connection_queue.h"

namespace vx {
namespace {

constexpr auto kFaultOnly = std::chrono::seconds(20);

// Connections that hold their thread until released.
struct Held {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::function<void()> connection() {
        return [released = released] { released.wait(); };
    }
};

TEST(ConnectionQueue, aConnectionAfterManyHeldOnesIsServedAtOnce) {
    Held held;
    ConnectionQueue queue(512);
    for (int i = 0; i < 200; ++i) queue.enqueue(held.connection());
    std::promise<void> served;
    queue.enqueue([&] { served.set_value(); });
    EXPECT_EQ(served.get_future().wait_for(kFaultOnly), std::future_status::ready);
    held.release.set_value();
}

TEST(ConnectionQueue, beyondItsBoundAConnectionWaitsForAThread) {
    Held held;
    ConnectionQueue queue(2);
    queue.enqueue(held.connection());
    queue.enqueue(held.connection());
    std::promise<void> served;
    auto done = served.get_future();
    queue.enqueue([&] { served.set_value(); });
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    held.release.set_value();
    EXPECT_EQ(done.wait_for(kFaultOnly), std::future_status::ready);
}

TEST(ConnectionQueue, aStopServesEveryConnectionTaken) {
    std::atomic<int> served = 0;
    {
        ConnectionQueue queue(4);
        for (int i = 0; i < 50; ++i)
            queue.enqueue([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++served;
            });
        queue.shutdown();
        EXPECT_EQ(served, 50);
    }
}

}  // namespace
}  // namespace vx
