/*
 * Decides when each frame falls. The simulated clock computes times and can jump over idle steps
 * in one call, while the real clock measures steady time and sleeps first when there is a
 * frame-rate target.
 */
#include "platform/engine/clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace domino::engine {

double SimulatedClock::nextFrame(int targetFrameRate) {
    if (step_ > 0) return step_;
    return targetFrameRate > 0 ? 1.0 / targetFrameRate : 1.0 / 60.0;
}

double Clock::advance(double now, int targetFrameRate, double) {
    return now + nextFrame(targetFrameRate);
}

double SimulatedClock::advance(double now, int targetFrameRate, double restingUntil) {
    const double step = nextFrame(targetFrameRate);
    std::uint64_t k = 1;
    if (skipIdle_ && restingUntil > now + step) {
        // The first step at or after the resting time; a due time a rounding
        // error past a step counts as on it.
        const double gap = std::min(restingUntil - now, kMaxJump);
        // With a step of 0.1 and a gap of 0.35, ceil(3.499999) gives 4 steps, of which 3 count as
        // skipped. The max keeps time moving by at least one step.
        k = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(gap / step - 1e-6)));
        skipped_ += k - 1;
    }
    if (step_ > 0) {
        // The base is taken at the first advance after setStep, so a new step length counts from
        // the current time.
        if (steps_ == 0) base_ = now;
        steps_ += k;
        return base_ + static_cast<double>(steps_) * step_;
    }
    return now + static_cast<double>(k) * step;
}

double RealClock::nextFrame(int targetFrameRate) {
    if (!started_) {
        started_ = true;
        last_ = Steady::now();
        // There is no earlier frame to measure from, so the first gets a nominal length.
        return targetFrameRate > 0 ? 1.0 / targetFrameRate : 1.0 / 60.0;
    }
    if (targetFrameRate > 0) {
        auto frame = std::chrono::duration<double>(1.0 / targetFrameRate);
        auto until = last_ + std::chrono::duration_cast<Steady::duration>(frame);
        if (Steady::now() < until) std::this_thread::sleep_until(until);
    }
    auto now = Steady::now();
    double delta = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return delta > maxDelta_ ? maxDelta_ : delta;
}

std::unique_ptr<Clock> makeSimulatedClock(double step, bool skipIdle) {
    return std::make_unique<SimulatedClock>(step, skipIdle);
}
std::unique_ptr<Clock> makeRealClock() {
    return std::make_unique<RealClock>();
}

}  // namespace domino::engine
