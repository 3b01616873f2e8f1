#pragma once
// Routines: cooperative sequences written as C++20 coroutines.
//
//   engine::Routine Dealer::deal() {
//       for (int i = 0; i < 7; ++i) {
//           giveTile(i);
//           co_await engine::wait(0.5);   // resume on the first frame >= 0.5 s later
//       }
//       co_await engine::nextFrame();     // resume on the next frame
//       co_await shuffle();               // run a sub-routine to its end
//       co_await engine::endOfFrame();    // resume after this frame is drawn
//   }
//   ...
//   engine::RoutineHandle h = startRoutine(deal());
//   stopRoutine(h);                       // stop just this one
//
// A routine is owned by the behaviour that starts it and is stopped when that
// behaviour is destroyed or its object deactivated. Starting a routine runs
// it at once up to its first wait. Waiting routines sit in a timer queue (or
// the next-frame / end-of-frame lists); nothing polls them each frame.
//
// `co_await someRoutine()` runs a sub-routine inside the caller and continues
// when it ends; `co_await handle` (a handle returned by startRoutine) waits
// until that independently started routine ends or is stopped. An exception
// escaping a sub-routine reaches the caller's co_await; one escaping a
// started routine is logged and ends that routine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

namespace domino::engine {

class Behaviour;
class RoutineScheduler;
struct RoutineState;

class [[nodiscard]] Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineState* state = nullptr;         // the started routine this frame runs under
        std::coroutine_handle<> continuation;  // the caller of a sub-routine
        std::exception_ptr error;
        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine from another routine runs it as a sub-routine.
    struct SubAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const;
    };
    SubAwaiter operator co_await() && noexcept { return SubAwaiter{h_}; }
    SubAwaiter operator co_await() & noexcept { return SubAwaiter{h_}; }

  private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : h_(h) {}
    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }
    Handle h_{};
};

// Identifies one started routine; copyable; safe to keep after it ends.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    // True while the routine has neither ended nor been stopped.
    bool running() const;
    explicit operator bool() const { return running(); }
    bool operator==(const RoutineHandle& o) const { return state_.lock() == o.state_.lock(); }

    // `co_await handle` waits (inside another routine) until it ends.
    bool await_ready() const noexcept { return !running(); }
    void await_suspend(Routine::Handle waiter);
    void await_resume() const noexcept {}

  private:
    friend class RoutineScheduler;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    std::weak_ptr<RoutineState> state_;
};

// --- what a routine can wait for -------------------------------------------

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes on the first frame whose engine time is at or after now + seconds
// (a wait of 0 or less resumes on the next frame).
inline WaitSeconds wait(double seconds) {
    return WaitSeconds{seconds};
}
inline WaitNextFrame nextFrame() {
    return {};
}
// Resumes after the current frame has been drawn.
inline WaitEndOfFrame endOfFrame() {
    return {};
}
// A sub-routine that checks `condition` once per frame and ends when it holds.
Routine waitUntil(std::function<bool()> condition);

// --- the scheduler (one per engine) ----------------------------------------

struct RoutineState {
    std::uint64_t seq = 0;  // start order
    Behaviour* owner = nullptr;
    RoutineScheduler* scheduler = nullptr;
    Routine::Handle root{};
    std::coroutine_handle<> leaf{};  // what to resume next
    std::uint64_t token = 0;         // bumps on every suspension
    int running = 0;                 // > 0 while on the call stack
    bool finished = false;
    bool cancelled = false;
    std::vector<std::shared_ptr<RoutineState>> joiners;  // routines awaiting this one
};

class RoutineScheduler {
  public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the routine at once up to its first wait. An invalid routine gives
    // a handle that is not running.
    RoutineHandle start(Routine routine, Behaviour* owner);
    void stop(const RoutineHandle& h);
    void stopOwnedBy(const Behaviour* owner);
    void stopAll();

    // The frame loop's two resumption points. `now` is the engine time of
    // the frame, `frame` its number.
    void resumeDue(double now, std::uint64_t frame);
    void resumeEndOfFrame();

    double now() const { return now_; }
    std::uint64_t frame() const { return frame_; }
    void setNow(double now, std::uint64_t frame) {
        now_ = now;
        frame_ = frame;
    }

    // The earliest due time in the timer queue (infinity when it is empty),
    // and whether a routine waits for the next frame or the end of this one.
    // Stopped routines' timers are dropped on the way.
    double nextDue();
    bool framesWaited() const { return !nextFrame_.empty() || !endOfFrame_.empty(); }

    // Counts of live started routines, and of those parked in the timer queue.
    std::size_t runningCount() const { return live_.size(); }
    std::size_t timerCount() const { return timers_.size(); }
    std::size_t runningCountOwnedBy(const Behaviour* owner) const;

    // Used by the awaitables.
    void parkUntil(RoutineState& s, std::coroutine_handle<> leaf, double due);
    void parkNextFrame(RoutineState& s, std::coroutine_handle<> leaf);
    void parkEndOfFrame(RoutineState& s, std::coroutine_handle<> leaf);
    void parkJoin(RoutineState& waiter, std::coroutine_handle<> leaf, RoutineState& target);

  private:
    struct Timer {
        double due;
        std::uint64_t seq;
        std::uint64_t token;
        std::uint64_t frameQueued;
        std::shared_ptr<RoutineState> state;
        bool operator>(const Timer& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct Parked {
        std::uint64_t seq;
        std::uint64_t token;
        std::uint64_t frameQueued;
        std::shared_ptr<RoutineState> state;
    };

    std::shared_ptr<RoutineState> shared(RoutineState& s);
    void resume(const std::shared_ptr<RoutineState>& s);
    void finish(const std::shared_ptr<RoutineState>& s);
    void cancel(const std::shared_ptr<RoutineState>& s);
    void destroyFrame(RoutineState& s);

    double now_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t nextSeq_ = 1;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
    std::vector<Parked> nextFrame_;
    std::vector<Parked> endOfFrame_;
    std::unordered_map<RoutineState*, std::shared_ptr<RoutineState>> live_;
};

}  // namespace domino::engine
