/*
 * Hands connections from enqueue to threads running serve, with the queue and counters shared
 * under lock_.
 */
#include "web/connection_queue.h"

namespace vx {

void ConnectionQueue::enqueue(std::function<void()> connection) {
    std::lock_guard lock(lock_);
    connections_.push_back(std::move(connection));
    // A woken thread stays counted in idle_ until it holds the lock again, hence the comparison
    // with the queue's length: two queued connections and one idle thread start another.
    if (connections_.size() > idle_ && threads_.size() < mostThreads_) threads_.emplace_back([this] { serve(); });
    waiting_.notify_one();
}

void ConnectionQueue::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
        // Joining happens without lock_, which serve needs to finish; a second shutdown finds no
        // threads left.
        threads.swap(threads_);
    }
    waiting_.notify_all();
    for (std::thread& thread : threads) thread.join();
}

void ConnectionQueue::serve() {
    for (;;) {
        std::function<void()> connection;
        {
            std::unique_lock lock(lock_);
            ++idle_;
            waiting_.wait(lock, [&] { return !connections_.empty() || stopping_; });
            --idle_;
            // A stopping thread ends only once the queue is empty, so waiting connections are
            // still served.
            if (connections_.empty()) return;
            connection = std::move(connections_.front());
            connections_.pop_front();
        }
        connection();
    }
}

}  // namespace vx
