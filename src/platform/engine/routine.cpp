/*
 * Runs started coroutines step by step from the frame loop. start() runs a routine to its first
 * wait, where the awaitable parks it in the timer queue, a frame list or another routine's
 * joiners; resumeDue() and resumeEndOfFrame() take it from there. A RoutineState keeps the root
 * frame, which owns the whole chain, and the leaf, the innermost frame to resume. Each parking
 * raises the state's token, so a queue entry with an older token is stale and gets skipped. live_
 * keeps the states alive until they finish or are stopped.
 */
#include "platform/engine/routine.h"

#include <algorithm>
#include <string>

#include "platform/engine/log.h"

namespace domino::engine {

namespace {
// Waits end within this much of their due time count as due (the engine
// time is a sum of frame lengths and may fall a rounding error short).
constexpr double kDueSlack = 1e-7;

RoutineState* stateOf(Routine::Handle h) {
    return h ? h.promise().state : nullptr;
}

std::string describe(std::exception_ptr e) {
    // Rethrowing is the way to look inside an exception_ptr.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace

// --- Routine ----------------------------------------------------------------

Routine& Routine::operator=(Routine&& o) noexcept {
    // Without this test a self-move would destroy the frame and keep a dangling handle.
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    // Empty after release(), so the frame of a started routine is left to the scheduler.
    if (h_) h_.destroy();
}

void Routine::promise_type::unhandled_exception() {
    // Kept in the promise until someone can take it: SubAwaiter::await_resume() rethrows it in the
    // caller, and finish() logs it for a started routine.
    error = std::current_exception();
}

// Returning a handle passes control straight to that coroutine without growing the call stack. The
// ended frame stays suspended, so its error can still be read.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        // A sub-routine ends: its caller goes on.
        if (p.state) p.state->leaf = p.continuation;
        return p.continuation;
    }
    // The frame cannot be destroyed here, as resume() is still below on the stack; it sees the
    // flag once control returns and calls finish().
    if (p.state) p.state->finished = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::SubAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.promise();
    // The child shares its caller's state, so a wait inside it parks the whole started routine and
    // the leaf shows where to go on.
    cp.state = parent.promise().state;
    cp.continuation = parent;
    if (cp.state) cp.state->leaf = child;
    return child;
}

void Routine::SubAwaiter::await_resume() const {
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

// The condition is tested before the first wait, so one that already holds costs no frame. It is
// taken by value because the coroutine outlives the call.
Routine waitUntil(std::function<bool()> condition) {
    while (!condition()) co_await nextFrame();
}

// --- awaitables ---------------------------------------------------------------

namespace {
// The started routine an awaitable parks; logs when there is none.
RoutineState* parkable(Routine::Handle h) {
    RoutineState* s = stateOf(h);
    if (!s) logError("a routine waited without being started by a behaviour or the engine");
    return s;
}
}  // namespace

void WaitSeconds::await_suspend(Routine::Handle h) const {
    if (RoutineState* s = parkable(h))
        s->scheduler->parkUntil(*s, h, s->scheduler->now() + seconds);
}

void WaitNextFrame::await_suspend(Routine::Handle h) const {
    if (RoutineState* s = parkable(h)) s->scheduler->parkNextFrame(*s, h);
}

void WaitEndOfFrame::await_suspend(Routine::Handle h) const {
    if (RoutineState* s = parkable(h)) s->scheduler->parkEndOfFrame(*s, h);
}

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->finished && !s->cancelled;
}

// await_ready() has already let an ended or stopped target through, so normally the target is
// still live and the waiter joins its list.
void RoutineHandle::await_suspend(Routine::Handle waiter) {
    RoutineState* w = stateOf(waiter);
    auto target = state_.lock();
    if (!w || !target) return;
    w->scheduler->parkJoin(*w, waiter, *target);
}

// --- scheduler ----------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    stopAll();
}

// Finds the owning pointer for a bare state, so that queue entries keep the state alive. Gives
// null once the state has left live_.
std::shared_ptr<RoutineState> RoutineScheduler::shared(RoutineState& s) {
    auto it = live_.find(&s);
    return it == live_.end() ? nullptr : it->second;
}

RoutineHandle RoutineScheduler::start(Routine routine, Behaviour* owner) {
    if (!routine.valid()) return {};
    auto s = std::make_shared<RoutineState>();
    s->seq = nextSeq_++;
    s->owner = owner;
    s->scheduler = this;
    s->root = routine.release();
    // The promise's state and the entry in live_ must be in place before resume(): the first wait
    // finds the scheduler through one and parks through the other.
    s->root.promise().state = s.get();
    s->leaf = s->root;
    live_.emplace(s.get(), s);
    // Made before the first run, which may already end the routine; the handle then simply reports
    // that it is not running.
    RoutineHandle handle{s};
    resume(s);
    return handle;
}

void RoutineScheduler::resume(const std::shared_ptr<RoutineState>& s) {
    if (s->finished || s->cancelled) return;
    ++s->running;
    s->leaf.resume();
    --s->running;
    // The routine was stopped while it ran, perhaps by itself, so cancel() left its frame to be
    // freed here. If it also ended with an error during that run, the error is not logged.
    if (s->cancelled && s->running == 0) {
        destroyFrame(*s);
        live_.erase(s.get());
        return;
    }
    if (s->finished) finish(s);
}

void RoutineScheduler::finish(const std::shared_ptr<RoutineState>& s) {
    // The error lives in the root's promise, so it must be read before the frame is destroyed.
    if (s->root && s->root.promise().error)
        logError("a routine ended with an error: " + describe(s->root.promise().error));
    if (s->running == 0) destroyFrame(*s);
    live_.erase(s.get());
    // Those awaiting it go on now, in the order they began to wait.
    auto joiners = std::move(s->joiners);
    for (auto& j : joiners)
        if (!j->finished && !j->cancelled) {
            // Joiners run right here, inside the finishing routine's resume(), not on a later
            // frame. The new token makes their older queue entries stale.
            ++j->token;
            resume(j);
        }
}

void RoutineScheduler::destroyFrame(RoutineState& s) {
    if (s.root) {
        // The handles are cleared before destroy(), since destructors of the routine's locals may
        // call back into the scheduler and must not find the frame again.
        auto root = s.root;
        s.root = {};
        s.leaf = {};
        root.destroy();  // also frees the sub-routines it was awaiting
    }
}

void RoutineScheduler::cancel(const std::shared_ptr<RoutineState>& s) {
    if (s->finished || s->cancelled) return;
    // Set before the frame is destroyed, so a second stop coming from a destructor returns at
    // once.
    s->cancelled = true;
    ++s->token;
    // Joiners are queued below as if parked one frame earlier: at frame 7 they carry 6, so a
    // resumeDue() for frame 7 may still take them. At frame 0 they keep 0, because the unsigned
    // number would wrap.
    auto joiners = std::move(s->joiners);
    if (s->running == 0) {
        destroyFrame(*s);
        live_.erase(s.get());
    }  // else: resume() frees it once it has suspended
    // Routines awaiting a stopped routine go on at the next resumption point.
    for (auto& j : joiners)
        if (!j->finished && !j->cancelled)
            nextFrame_.push_back({j->seq, ++j->token, frame_ == 0 ? 0 : frame_ - 1, j});
}

void RoutineScheduler::stop(const RoutineHandle& h) {
    if (auto s = h.state_.lock()) cancel(s);
}

void RoutineScheduler::stopOwnedBy(const Behaviour* owner) {
    // cancel() erases from live_, so the routines are collected first. Sorting by seq stops them
    // in start order, which the unordered map does not give.
    std::vector<std::shared_ptr<RoutineState>> mine;
    for (auto& [ptr, s] : live_)
        if (s->owner == owner) mine.push_back(s);
    std::sort(mine.begin(), mine.end(),
              [](const auto& a, const auto& b) { return a->seq < b->seq; });
    for (auto& s : mine) cancel(s);
}

void RoutineScheduler::stopAll() {
    std::vector<std::shared_ptr<RoutineState>> all;
    for (auto& [ptr, s] : live_) all.push_back(s);
    for (auto& s : all) cancel(s);
    // Frames still on the call stack cannot be freed here; the scheduler
    // only stops everything when its engine goes away, and then nothing runs.
    live_.clear();
    // Cleared after the cancels, because cancel() may have put joiners into nextFrame_.
    timers_ = {};
    nextFrame_.clear();
    endOfFrame_.clear();
}

std::size_t RoutineScheduler::runningCountOwnedBy(const Behaviour* owner) const {
    std::size_t n = 0;
    // A routine stopped while on the call stack stays in live_ until it suspends, hence the test
    // of both flags.
    for (const auto& [ptr, s] : live_)
        if (s->owner == owner && !s->finished && !s->cancelled) ++n;
    return n;
}

void RoutineScheduler::parkUntil(RoutineState& s, std::coroutine_handle<> leaf, double due) {
    auto sp = shared(s);
    if (!sp) return;
    s.leaf = leaf;
    // The frame number keeps the timer from firing in the frame that set it, even when `due` has
    // already passed, as with a wait of 0.
    timers_.push({due, s.seq, ++s.token, frame_, sp});
}

void RoutineScheduler::parkNextFrame(RoutineState& s, std::coroutine_handle<> leaf) {
    auto sp = shared(s);
    if (!sp) return;
    s.leaf = leaf;
    nextFrame_.push_back({s.seq, ++s.token, frame_, sp});
}

void RoutineScheduler::parkEndOfFrame(RoutineState& s, std::coroutine_handle<> leaf) {
    auto sp = shared(s);
    if (!sp) return;
    s.leaf = leaf;
    endOfFrame_.push_back({s.seq, ++s.token, frame_, sp});
}

void RoutineScheduler::parkJoin(RoutineState& waiter, std::coroutine_handle<> leaf,
                                RoutineState& target) {
    auto w = shared(waiter);
    auto t = shared(target);
    if (!w) return;
    waiter.leaf = leaf;
    ++waiter.token;
    // A target no longer in live_ would never wake its joiners, so the waiter goes on next frame
    // in that case too.
    if (!t || t.get() == w.get()) {
        // Waiting on itself would never end: go on next frame instead.
        nextFrame_.push_back({waiter.seq, waiter.token, frame_, w});
        return;
    }
    t->joiners.push_back(w);
}

double RoutineScheduler::nextDue() {
    // Stale timers are dropped only when they reach the top; those deeper in the queue stay and
    // still count in timerCount().
    while (!timers_.empty()) {
        const Timer& t = timers_.top();
        if (t.token == t.state->token && !t.state->cancelled && !t.state->finished) return t.due;
        timers_.pop();
    }
    return std::numeric_limits<double>::infinity();
}

void RoutineScheduler::resumeDue(double now, std::uint64_t frame) {
    // Set before anything resumes, so new waits count from this frame's time and carry its number.
    setNow(now, frame);
    std::vector<Parked> batch;
    std::vector<Timer> later;
    // The earliest timer is on top, so the loop can end at the first one not yet due. With the
    // slack, a timer due at 0.5 fires at 0.49999995.
    while (!timers_.empty() && timers_.top().due <= now + kDueSlack) {
        Timer t = timers_.top();
        timers_.pop();
        if (t.token != t.state->token || t.state->cancelled || t.state->finished) continue;
        // Put aside rather than pushed back at once, as the loop would meet it again on top and
        // never end.
        if (t.frameQueued >= frame) {
            later.push_back(std::move(t));  // parked during this very frame
            continue;
        }
        batch.push_back({t.seq, t.token, t.frameQueued, std::move(t.state)});
    }
    for (auto& t : later) timers_.push(std::move(t));

    std::vector<Parked> keep;
    for (auto& p : nextFrame_) {
        if (p.frameQueued >= frame)
            keep.push_back(std::move(p));
        else
            batch.push_back(std::move(p));
    }
    // Must happen before the batch runs: resumed routines add to nextFrame_, and a later
    // assignment would lose them.
    nextFrame_ = std::move(keep);

    // Timers and next-frame waits run together in start order. With two timers due at 1.0 and 1.2
    // and now at 1.5, the routine started first goes first, whichever timer is its own.
    std::sort(batch.begin(), batch.end(),
              [](const Parked& a, const Parked& b) { return a.seq < b.seq; });
    // The token is compared again just before resuming, since a routine earlier in the batch may
    // have stopped this one.
    for (auto& p : batch)
        if (p.token == p.state->token) resume(p.state);
}

void RoutineScheduler::resumeEndOfFrame() {
    // Taken out as a whole, so a routine that waits for the end of frame again lands in the
    // emptied list and runs at the next call, not in this loop.
    auto batch = std::move(endOfFrame_);
    endOfFrame_.clear();
    std::sort(batch.begin(), batch.end(),
              [](const Parked& a, const Parked& b) { return a.seq < b.seq; });
    for (auto& p : batch)
        if (p.token == p.state->token) resume(p.state);
}

}  // namespace domino::engine
