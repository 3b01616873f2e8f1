#pragma once
// Group commit for the tables' events: callers hand their event to one
// writer thread, which takes every event waiting when it becomes free and
// writes them in one transaction with one sync to disk, then reports each
// event's result in the order the events came. Nobody waits on the disk
// but the writer. At low load an event is written as soon as it arrives.
// Once a batch held several events or others came while it was written
// (the writer is behind), the next batch begins no sooner than `gather`
// after the last one began and takes all that came by then: a commit's sync is the writer's main
// cost, so under load fewer, larger commits take most of it away, for at
// most `gather` more wait of a move that waited for the disk anyway.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "server/store/store.h"

namespace dominod {

class StoreWriter {
  public:
    // Called on the writer thread once the event's batch is on disk (or
    // failed); it should hand on its work quickly (post it to the caller's
    // own thread), as the next batch waits for it.
    using Done = std::function<void(const Store::BatchResult&)>;

    static constexpr std::chrono::microseconds kGather{2000};
    explicit StoreWriter(Store& store, std::chrono::microseconds gather = kGather);
    // Writes whatever is still queued, then stops.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    // Queues one event. Events of one caller are written and reported in
    // the order they were submitted.
    void submit(TableCommitRow row, Done done);
    // Returns once every event submitted before the call is written and
    // reported.
    void drain();

    struct Figures {
        std::uint64_t events = 0;
        std::uint64_t batches = 0;
        std::uint64_t largestBatch = 0;
        std::uint64_t cpuMicros = 0;  // the writer thread's CPU time (user and system)
    };
    Figures figures() const;

  private:
    void run();

    Store& store_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    struct Item {
        TableCommitRow row;
        Done done;
    };
    std::deque<Item> queue_;
    std::uint64_t submitted_ = 0, finished_ = 0;
    bool stopping_ = false;
    bool behind_ = false;  // the last batch was not one event alone
    const std::chrono::microseconds gather_;
    Figures figures_;
    std::thread thread_;
};

}  // namespace dominod
