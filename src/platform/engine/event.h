#pragma once
// A list of listeners called in the order they were added (the interface
// elements' click, change and end-edit events). A listener may add or remove
// listeners while the event runs; the change applies from the next call.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace domino::engine {

template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;
    using Id = std::uint64_t;

    Id addListener(Listener fn) {
        Id id = nextId_++;
        listeners_.push_back({id, std::move(fn)});
        return id;
    }
    void removeListener(Id id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    void invoke(Args... args) const {
        auto snapshot = listeners_;  // listeners may change the list
        for (const auto& l : snapshot)
            if (l.second) l.second(args...);
    }

  private:
    std::vector<std::pair<Id, Listener>> listeners_;
    Id nextId_ = 1;
};

}  // namespace domino::engine
