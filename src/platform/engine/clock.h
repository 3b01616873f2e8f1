#pragma once
// Clocks drive the frame loop. The engine asks its clock for the length of
// the next frame once per frame, before anything else happens in that frame.
//  - SimulatedClock: every frame lasts exactly `step` seconds (or one frame
//    of the frame-rate target when no step is given); nothing sleeps, so a
//    whole game of waits runs in milliseconds. Tests and `domino sim` use it.
//    With idle skipping on, a frame in which nothing would happen is not
//    run: the clock moves on by whole steps to the first step at or after
//    the time the engine says something is due, so every frame still falls
//    on the same grid of steps as without skipping.
//  - RealClock: measures the wall clock and sleeps to hold the frame-rate
//    target. The window uses it.
#include <chrono>
#include <cstdint>
#include <memory>

namespace domino::engine {

class Clock {
  public:
    virtual ~Clock() = default;
    // Called at the start of each frame; returns that frame's length in
    // seconds. `targetFrameRate` is the engine's target (<= 0: none).
    virtual double nextFrame(int targetFrameRate) = 0;
    virtual bool simulated() const = 0;
    // Whether the engine should tell this clock when nothing is due
    // (advance() with a resting time); only simulated clocks may say so.
    virtual bool skipsIdleTime() const { return false; }
    // The engine time of the next frame, given the current one and the time
    // until which nothing happens (restingUntil <= now: something is due now).
    // The default runs one frame of nextFrame()'s length.
    virtual double advance(double now, int targetFrameRate, double restingUntil);
    // The fixed step of a clock that skips idle time (0 for any other): the
    // grid its frames fall on whether they are run or skipped.
    virtual double idleStep() const { return 0; }
};

class SimulatedClock : public Clock {
  public:
    // step <= 0: one frame of the frame-rate target (1/60 s when none is set).
    // skipIdle: skip the frames in which nothing would happen (see above).
    explicit SimulatedClock(double step = 0, bool skipIdle = false)
        : step_(step), skipIdle_(skipIdle) {}
    double nextFrame(int targetFrameRate) override;
    bool simulated() const override { return true; }
    bool skipsIdleTime() const override { return skipIdle_; }
    double advance(double now, int targetFrameRate, double restingUntil) override;
    double idleStep() const override { return skipIdle_ && step_ > 0 ? step_ : 0; }
    double step() const { return step_; }
    void setStep(double step) {
        step_ = step;
        steps_ = 0;
    }
    // Frames skipped so far (each skipped step counts once).
    std::uint64_t skippedSteps() const { return skipped_; }

    // The longest jump, in simulated seconds, when nothing at all is due.
    static constexpr double kMaxJump = 60.0;

  private:
    double step_;
    bool skipIdle_;
    // With a fixed step the time is the count of steps (since the step was
    // set) times the step, so it is the same whether the steps were run one
    // by one or skipped.
    double base_ = 0;
    std::uint64_t steps_ = 0;
    std::uint64_t skipped_ = 0;
};

class RealClock : public Clock {
  public:
    // Frames longer than maxDelta (a debugger stop, a stall) count as maxDelta.
    explicit RealClock(double maxDelta = 1.0 / 3.0) : maxDelta_(maxDelta) {}
    double nextFrame(int targetFrameRate) override;
    bool simulated() const override { return false; }

  private:
    using Steady = std::chrono::steady_clock;
    double maxDelta_;
    bool started_ = false;
    Steady::time_point last_{};
};

std::unique_ptr<Clock> makeSimulatedClock(double step = 0, bool skipIdle = false);
std::unique_ptr<Clock> makeRealClock();

}  // namespace domino::engine
