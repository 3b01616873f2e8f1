#pragma once
// The Table scene in the real window, for tests that look at what the player
// sees: a solo game started with the mouse, the window's picture taken, and
// its pixels read at interface points and rects.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "table/tile_controller.h"
#include "table_fixture.h"

namespace domino::testing {

struct WindowSize {
    int width, height;
};

inline void PrintTo(const WindowSize& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

inline std::string sizeName(const ::testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class PictureTest : public WindowTableTest {
  protected:
    void SetUp() override {
        WindowTableTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The software renderer would spend minutes drawing every frame of a
        // game: frames are drawn only for the picture.
        w->backend->setDrawing(false);
        ui = e->findWithTag("UI Canvas")->getComponent<UIController>();
        ASSERT_NE(ui, nullptr);
    }

    // Solo, then the game button: the hands are dealt and have arrived.
    void startSoloGame() {
        ASSERT_TRUE(pressSoloAndPlay());
        ASSERT_TRUE(e->runUntil([&] { return driver->handPieces(0).size() == 7; }, 20));
        e->runFor(4);
    }

    // The window's picture after a few drawn frames (open panels slide in).
    engine::Picture picture(double drawnFor = 0.3) {
        w->backend->setDrawing(true);
        e->runFor(drawnFor);
        w->backend->captureNextFrame();
        e->runFrame();
        w->backend->setDrawing(false);
        engine::Picture p = w->backend->capturedFrame().value_or(engine::Picture());
        keep(p);
        return p;
    }
    // With DOMINO_PICTURE_DIR set, every picture a test looks at is also
    // written there (test name and a number), for a person to look at.
    void keep(const engine::Picture& p) {
        const char* dir = std::getenv("DOMINO_PICTURE_DIR");
        if (!dir || !*dir || p.empty()) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        std::ofstream out(
            std::filesystem::path(dir) / (name + "-" + std::to_string(++kept_) + ".png"),
            std::ios::binary);
        const auto bytes = p.encodePng();
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    int kept_ = 0;

    // The pixel at an interface point (y up).
    engine::Rgba8 at(const engine::Picture& p, engine::Vec2 screen) const {
        auto [x, y] = w->backend->screenToWindow(screen);
        float k = static_cast<float>(p.width()) / w->backend->window().windowSize().first;
        return p.pixel(static_cast<int>(x * k), static_cast<int>(y * k));
    }
    // Every pixel of an interface rect, row by row, as picture coordinates.
    template <class Visit>
    void eachPixel(const engine::Picture& p, const engine::Rect& r, Visit visit) const {
        auto [x0, y1] = w->backend->screenToWindow({r.x, r.y});
        auto [x1, y0] = w->backend->screenToWindow({r.x + r.width, r.y + r.height});
        float k = static_cast<float>(p.width()) / w->backend->window().windowSize().first;
        for (int y = static_cast<int>(y0 * k); y < static_cast<int>(y1 * k); ++y)
            for (int x = static_cast<int>(x0 * k); x < static_cast<int>(x1 * k); ++x)
                visit(x, y, p.pixel(x, y));
    }

    // The texts under `root` that say something.
    std::set<std::string> textsOf(const std::string& root) {
        std::set<std::string> out;
        if (engine::GameObject* o = e->find(root))
            for (engine::Text* t : o->getComponentsInChildren<engine::Text>(false))
                if (!t->text.empty()) out.insert(t->text);
        return out;
    }
    // The drawn texts of `root`: each on the screen, none over another.
    void expectReadable(const std::string& root, std::size_t atLeast) {
        const auto mine = textsOf(root);
        std::vector<std::pair<std::string, engine::Rect>> drawn;
        for (const auto& d : w->backend->drawnTexts())
            if (mine.count(d.first)) drawn.push_back(d);
        EXPECT_GE(drawn.size(), atLeast) << root;
        const auto [width, height] = w->backend->window().drawableSize();
        for (const auto& [text, r] : drawn) {
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height)
                << "\"" << text << "\" off the screen at " << str(r);
        }
        for (std::size_t i = 0; i < drawn.size(); ++i)
            for (std::size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_FALSE(overlap(drawn[i].second, drawn[j].second))
                    << "\"" << drawn[i].first << "\" " << str(drawn[i].second) << " and \""
                    << drawn[j].first << "\" " << str(drawn[j].second);
    }

    engine::Rect rectOf(const std::string& path) {
        engine::GameObject* o = e->find(path);
        auto* rt = o ? o->getComponent<engine::RectTransform>() : nullptr;
        return rt ? rt->screenRect(w->backend->screenSize()) : engine::Rect{};
    }
    bool onScreen(const engine::Rect& r) const {
        engine::Vec2 s = w->backend->screenSize();
        return r.width > 0 && r.x >= 0 && r.y >= 0 && r.x + r.width <= s.x && r.y + r.height <= s.y;
    }
    // The pieces along a row of the picture: runs of columns, between y0 and
    // y1 (picture rows), where the pieces' colourless ivory (dimmed or not)
    // shows instead of the mat; slivers dropped.
    static std::vector<std::pair<int, int>> pieceRuns(const engine::Picture& p, int y0, int y1,
                                                      int x0 = 0, int x1 = -1) {
        if (x1 < 0) x1 = p.width();
        auto piece = [](engine::Rgba8 c) {
            return c.r > 100 && std::abs(c.r - c.g) < 40 && std::abs(c.g - c.b) < 45;
        };
        auto column = [&](int x) {
            int n = 0;
            for (int y = y0; y < y1; ++y) n += piece(p.pixel(x, y)) ? 1 : 0;
            return n >= std::max(2, (y1 - y0) / 5);
        };
        std::vector<std::pair<int, int>> runs;
        for (int x = std::max(0, x0); x < std::min(x1, p.width());) {
            if (!column(x)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < std::min(x1, p.width()) && column(x)) ++x;
            if (x - start >= 6) runs.push_back({start, x});
        }
        return runs;
    }
    // The same across a hand's box on the screen, its middle rows.
    std::vector<std::pair<int, int>> pieceRunsIn(const engine::Picture& p,
                                                 const engine::Rect& box) {
        auto [y0, y1] = rowsOf(p, box);
        int inner = (y1 - y0) / 4;
        float k = static_cast<float>(p.width()) / w->backend->window().windowSize().first;
        auto [wx0, wy0] = w->backend->screenToWindow({box.x, box.y});
        auto [wx1, wy1] = w->backend->screenToWindow({box.x + box.width, box.y});
        (void)wy0, (void)wy1;
        return pieceRuns(p, y0 + inner, y1 - inner, static_cast<int>(wx0 * k) - 2,
                         static_cast<int>(wx1 * k) + 2);
    }
    // Picture rows covered by an interface rect's bottom and top.
    std::pair<int, int> rowsOf(const engine::Picture& p, const engine::Rect& r) const {
        float k = static_cast<float>(p.width()) / w->backend->window().windowSize().first;
        auto top = w->backend->screenToWindow({r.x, r.y + r.height});
        auto bottom = w->backend->screenToWindow({r.x, r.y});
        return {static_cast<int>(top.second * k), static_cast<int>(bottom.second * k)};
    }
    // The box on the screen around a seat's resting hand.
    engine::Rect handBox(int seat) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (TileController* t : driver->handPieces(seat)) {
            engine::Rect f = footprint(*t);
            x0 = std::min(x0, f.x), y0 = std::min(y0, f.y);
            x1 = std::max(x1, f.x + f.width), y1 = std::max(y1, f.y + f.height);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    UIController* ui = nullptr;
};

// Relative luminance of a colour (sRGB), and the contrast of two of them.
inline double luminance(engine::Rgba8 c) {
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
inline double contrast(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace domino::testing
