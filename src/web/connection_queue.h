#pragma once
// The page server's connections, each served by a thread as soon as it is
// accepted. The library serves a connection on one thread from its handshake
// to its end, and waits for each read a few seconds; with a fixed pool, a few
// dozen clients that connect and then send nothing, or a byte now and then,
// hold every thread while the pages queue behind them. Threads are made as
// connections need them, up to a bound far above what a line's screens open,
// and kept for the next ones.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vx {

class ConnectionQueue : public httplib::TaskQueue {
public:
    explicit ConnectionQueue(std::size_t mostThreads) : mostThreads_(mostThreads) {}
    ~ConnectionQueue() override { shutdown(); }

    void enqueue(std::function<void()> connection) override;
    // Ends when every connection taken has been served.
    void shutdown() override;

private:
    void serve();

    const std::size_t mostThreads_;
    std::mutex lock_;
    std::condition_variable waiting_;
    std::deque<std::function<void()>> connections_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace vx
