#pragma once
// Clocks drive the frame loop. The engine asks its clock for the length of
// the next frame once per frame, before anything else happens in that frame.
//  - SimulatedClock: every frame lasts exactly `step` seconds (or one frame
//    of the frame-rate target when no step is given); nothing sleeps, so a
//    whole game of waits runs in milliseconds. Tests and `domino sim` use it.
//  - RealClock: measures the wall clock and sleeps to hold the frame-rate
//    target. The window uses it.
#include <chrono>
#include <memory>

namespace domino::engine {

class Clock {
  public:
    virtual ~Clock() = default;
    // Called at the start of each frame; returns that frame's length in
    // seconds. `targetFrameRate` is the engine's target (<= 0: none).
    virtual double nextFrame(int targetFrameRate) = 0;
    virtual bool simulated() const = 0;
};

class SimulatedClock : public Clock {
  public:
    // step <= 0: one frame of the frame-rate target (1/60 s when none is set).
    explicit SimulatedClock(double step = 0) : step_(step) {}
    double nextFrame(int targetFrameRate) override;
    bool simulated() const override { return true; }
    double step() const { return step_; }
    void setStep(double step) { step_ = step; }

  private:
    double step_;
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

std::unique_ptr<Clock> makeSimulatedClock(double step = 0);
std::unique_ptr<Clock> makeRealClock();

}  // namespace domino::engine
