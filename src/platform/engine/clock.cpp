#include "platform/engine/clock.h"

#include <thread>

namespace domino::engine {

double SimulatedClock::nextFrame(int targetFrameRate) {
    if (step_ > 0) return step_;
    return targetFrameRate > 0 ? 1.0 / targetFrameRate : 1.0 / 60.0;
}

double RealClock::nextFrame(int targetFrameRate) {
    if (!started_) {
        started_ = true;
        last_ = Steady::now();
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

std::unique_ptr<Clock> makeSimulatedClock(double step) {
    return std::make_unique<SimulatedClock>(step);
}
std::unique_ptr<Clock> makeRealClock() {
    return std::make_unique<RealClock>();
}

}  // namespace domino::engine
