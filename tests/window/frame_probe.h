#pragma once
// Reading the window's picture in a table test: one frame captured, pixels
// at interface points, the lit rows of text in a box, and the screen boxes
// of interface elements and pieces.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/picture.h"
#include "table/tile_controller.h"
#include "table_fixture.h"

namespace domino::testing {

class FrameProbe {
  public:
    FrameProbe() = default;
    FrameProbe(WindowedEngine& w, engine::Engine& e) : w_(&w), e_(&e) {}

    // Draws frames for `settle` seconds (panels slide while drawn), then one
    // more, and keeps that one's picture.
    const engine::Picture& capture(double settle = 0.4) {
        w_->backend->setDrawing(true);
        if (settle > 0) e_->runFor(settle);
        w_->backend->captureNextFrame();
        e_->runFrame();
        picture_ = w_->backend->capturedFrame().value_or(engine::Picture());
        if (const char* keep = std::getenv("DOMINO_KEEP_FRAMES")) {
            static int n = 0;
            auto png = picture_.encodePng();
            std::ofstream(std::string(keep) + "/frame" + std::to_string(n++) + ".png",
                          std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), png.size());
        }
        return picture_;
    }
    const engine::Picture& picture() const { return picture_; }

    // The pixel at an interface point (y up).
    engine::Rgba8 at(engine::Vec2 screen) const {
        auto [x, y] = w_->backend->screenToWindow(screen);
        float k = static_cast<float>(picture_.width()) / w_->backend->window().windowSize().first;
        int px = std::clamp(static_cast<int>(x * k), 0, picture_.width() - 1);
        int py = std::clamp(static_cast<int>(y * k), 0, picture_.height() - 1);
        return picture_.pixel(px, py);
    }

    // The screen box of an interface element, empty when there is none.
    engine::Rect rectOf(const std::string& path) const {
        engine::GameObject* o = e_->find(path);
        auto* rt = o ? o->getComponent<engine::RectTransform>() : nullptr;
        return rt ? rt->screenRect(w_->backend->screenSize()) : engine::Rect{};
    }

    // The screen box around a piece's body, from its eight corners.
    engine::Rect footprint(const TileController& t) const {
        return pieceFootprint(*e_->mainCamera(), t);
    }

    // The horizontal bands of a box (interface units) that hold pixels
    // different from `background`: one per line of text drawn there. Bands
    // closer than `gap` units are one.
    std::vector<std::pair<float, float>> litBands(engine::Rect box, engine::Rgba8 background,
                                                  int tolerance = 40, float gap = 3) const {
        std::vector<std::pair<float, float>> bands;
        for (float y = box.y + box.height - 0.5f; y > box.y; y -= 1) {
            bool lit = false;
            for (float x = box.x + 0.5f; x < box.x + box.width && !lit; x += 1)
                lit = differs(at({x, y}), background, tolerance);
            if (!lit) continue;
            if (!bands.empty() && bands.back().second - y <= gap)
                bands.back().second = y;
            else
                bands.push_back({y, y});
        }
        return bands;
    }

    // The pixels of a box, every other one.
    std::vector<engine::Rgba8> pixels(engine::Rect box) const {
        std::vector<engine::Rgba8> out;
        for (float y = box.y + 0.5f; y < box.y + box.height; y += 2)
            for (float x = box.x + 0.5f; x < box.x + box.width; x += 2) out.push_back(at({x, y}));
        return out;
    }
    // How many of two equally long pixel lists differ by more than `tolerance`.
    static int differing(const std::vector<engine::Rgba8>& a, const std::vector<engine::Rgba8>& b,
                         int tolerance) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += differs(a[i], b[i], tolerance) ? 1 : 0;
        return n + static_cast<int>(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
    }

    // The share of a box's pixels for which `test` holds.
    template <class Test>
    double share(engine::Rect box, Test test) const {
        int hits = 0, all = 0;
        for (float y = box.y + 0.5f; y < box.y + box.height; y += 2)
            for (float x = box.x + 0.5f; x < box.x + box.width; x += 2) {
                ++all;
                hits += test(at({x, y})) ? 1 : 0;
            }
        return all ? static_cast<double>(hits) / all : 0;
    }

    static bool differs(engine::Rgba8 a, engine::Rgba8 b, int tolerance) {
        return std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
               std::abs(a.b - b.b) > tolerance;
    }
    static bool overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    }
    static std::string str(const engine::Rect& r) {
        std::ostringstream o;
        o << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
        return o.str();
    }

  private:
    WindowedEngine* w_ = nullptr;
    engine::Engine* e_ = nullptr;
    engine::Picture picture_;
};

// A window table test that draws only when it captures a frame.
class ProbedTableTest : public WindowTableTest {
  protected:
    void SetUp() override {
        WindowTableTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        w->backend->setDrawing(false);
        probe = FrameProbe(*w, *e);
    }
    FrameProbe probe;
};

}  // namespace domino::testing
