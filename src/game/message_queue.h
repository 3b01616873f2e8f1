#pragma once
// A first-in first-out queue that two threads may share: the connection's
// thread pushes received messages, the round driver takes them one at a time.
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace domino {

template <typename T>
class MessageQueue {
  public:
    MessageQueue() = default;
    MessageQueue(const MessageQueue& other) : items_(other.snapshot()) {}
    MessageQueue& operator=(const MessageQueue& other) {
        if (this != &other) {
            auto copy = other.snapshot();
            std::lock_guard lock(mutex_);
            items_ = std::move(copy);
        }
        return *this;
    }

    void push(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    // The oldest item, removed from the queue; nothing when the queue is empty.
    std::optional<T> tryPop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    bool empty() const { return size() == 0; }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

  private:
    std::deque<T> snapshot() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    mutable std::mutex mutex_;
    std::deque<T> items_;
};

}  // namespace domino
