#include "server/store/store_writer.h"

#include <pthread.h>
#include <time.h>

#include <exception>
#include <vector>

namespace dominod {

StoreWriter::StoreWriter(Store& store, std::chrono::microseconds gather)
    : store_(store), gather_(gather), thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StoreWriter::submit(TableCommitRow row, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(row), std::move(done)});
        ++submitted_;
    }
    wake_.notify_one();
}

void StoreWriter::drain() {
    std::unique_lock lock(mutex_);
    const std::uint64_t until = submitted_;
    idle_.wait(lock, [&] { return finished_ >= until; });
}

StoreWriter::Figures StoreWriter::figures() const {
    std::lock_guard lock(mutex_);
    return figures_;
}

namespace {

std::uint64_t threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(t.tv_nsec) / 1000u;
}

}  // namespace

void StoreWriter::run() {
    pthread_setname_np(pthread_self(), "store-writer");  // as top -H and perf show it
    std::vector<Item> items;
    std::vector<TableCommitRow> rows;
    auto began = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing is left
            if (behind_ && gather_.count() > 0)
                wake_.wait_until(lock, began + gather_, [&] { return stopping_; });
            began = std::chrono::steady_clock::now();
            items.assign(std::make_move_iterator(queue_.begin()),
                         std::make_move_iterator(queue_.end()));
            queue_.clear();
        }
        rows.clear();
        for (Item& it : items) rows.push_back(std::move(it.row));
        std::vector<Store::BatchResult> results;
        try {
            results = store_.commitTables(rows);
        } catch (const std::exception& e) {
            results.assign(rows.size(), Store::BatchResult{false, {}, e.what()});
        }
        results.resize(rows.size(), Store::BatchResult{false, {}, "not written"});
        {
            // Behind: this batch held more than one event, or events came
            // while it was written (not the ones its callers hand over once
            // they hear of it). A batch of one, with nothing after it, is
            // the writer keeping up: the next event is written at once.
            std::lock_guard lock(mutex_);
            behind_ = items.size() > 1 || !queue_.empty();
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].done) continue;
            try {
                items[i].done(results[i]);
            } catch (...) {
                // A caller's fault must not stop everybody's writes.
            }
        }
        {
            std::lock_guard lock(mutex_);
            finished_ += items.size();
            figures_.events += items.size();
            ++figures_.batches;
            if (items.size() > figures_.largestBatch) figures_.largestBatch = items.size();
            figures_.cpuMicros = threadCpuMicros();
        }
        idle_.notify_all();
        items.clear();
    }
}

}  // namespace dominod
