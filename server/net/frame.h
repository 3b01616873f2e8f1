#pragma once
// One outgoing text frame in three parts: the addressee's own head, then a
// body and a tail that every addressee of the same message may share,
// written once and never copied per connection (a round state goes to four
// seats).
#include <memory>
#include <string>

namespace dominod {

struct SharedFrame {
    std::string head;
    std::shared_ptr<const std::string> body;  // null for a frame of one part
    std::shared_ptr<const std::string> tail;  // null for none

    bool empty() const { return head.empty() && !body && !tail; }
    std::size_t size() const {
        return head.size() + (body ? body->size() : 0) + (tail ? tail->size() : 0);
    }
    // The whole text, for a receiver that takes one string.
    std::string joined() const {
        std::string out;
        out.reserve(size());
        out += head;
        if (body) out += *body;
        if (tail) out += *tail;
        return out;
    }
};

}  // namespace dominod
