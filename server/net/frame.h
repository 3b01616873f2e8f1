#pragma once
// One outgoing text frame in three parts: the addressee's own head and tail
// around a body that every addressee of the same message shares, written
// once and never copied per connection (a round state goes to four seats).
#include <memory>
#include <string>

namespace dominod {

struct SharedFrame {
    std::string head;
    std::shared_ptr<const std::string> body;  // null for a frame of one part
    std::string tail;

    bool empty() const { return head.empty() && !body && tail.empty(); }
    std::size_t size() const { return head.size() + (body ? body->size() : 0) + tail.size(); }
    // The whole text, for a receiver that takes one string.
    std::string joined() const {
        std::string out;
        out.reserve(size());
        out += head;
        if (body) out += *body;
        out += tail;
        return out;
    }
};

}  // namespace dominod
