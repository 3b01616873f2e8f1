/*
 * Queues input events under a mutex and searches the frame's pressed keys.
 */
#include "platform/engine/input.h"

#include <algorithm>

namespace domino::engine {

void InputQueue::push(InputEvent e) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
}

std::vector<InputEvent> InputQueue::takeAll() {
    std::lock_guard lock(mutex_);
    std::vector<InputEvent> out;
    // Swapped under the lock, so no event is lost or taken twice.
    out.swap(events_);
    return out;
}

bool InputQueue::empty() const {
    std::lock_guard lock(mutex_);
    // Can be outdated on return, once another thread pushes.
    return events_.empty();
}

bool InputState::keyPressed(Key k) const {
    return std::find(keysDown.begin(), keysDown.end(), k) != keysDown.end();
}

}  // namespace domino::engine
