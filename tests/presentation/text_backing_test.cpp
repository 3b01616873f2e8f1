// The plate behind a banner text: it rests while it matches its text, and
// follows every change of it.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "presentation/text_backing.h"

namespace domino {
namespace {

using namespace engine;

// On a clock that runs every frame (as the window's) a plate that lags asks
// for the next frame; on the simulator's, which skips the frames nothing
// needs, it follows in the next frame that runs, asking for none of its own.
class TextBackingOnClocks : public ::testing::TestWithParam<bool> {};

TEST_P(TextBackingOnClocks, RestsWhileItMatchesItsTextAndFollowsEveryChange) {
    const bool headless = GetParam();
    EngineOptions o;
    o.clock = makeSimulatedClock(0.1, /*skipIdle=*/headless);
    Engine e(std::move(o));
    GameObject* canvas = e.createObject("Canvas");
    GameObject* label = e.createObject("Banner", canvas);
    auto* own = label->addComponent<RectTransform>();
    own->sizeDelta = {400, 60};
    auto* text = label->addComponent<Text>();
    text->fontSize = 20;
    label->addComponent<domino::TextBacking>();
    e.runFrames(2);
    auto* backing = label->getComponent<domino::TextBacking>();
    ASSERT_NE(backing->plate(), nullptr);
    auto* image = backing->plate()->getComponent<engine::Image>();
    auto* rect = backing->plate()->getComponent<RectTransform>();

    struct Step {
        const char* what;
        void (*change)(Text&, RectTransform&);
        bool shown;
        Vec2 position, size;
    } steps[] = {
        {"a short text",
         [](Text& t, RectTransform&) { t.text = "Gold"; },
         true,
         {0, 0},
         {4 * 20 * 0.66f + 28, 60}},
        {"moved",
         [](Text&, RectTransform& r) {
             r.anchoredPosition = {5, -30};
         },
         true,
         {5, -30},
         {4 * 20 * 0.66f + 28, 60}},
        {"a text wider than its rect",
         [](Text& t, RectTransform&) { t.text = std::string(60, 'x'); },
         true,
         {5, -30},
         {400, 60}},
        {"the text turned off",
         [](Text& t, RectTransform&) { t.setEnabled(false); },
         false,
         {5, -30},
         {400, 60}},
        {"on again",
         [](Text& t, RectTransform&) { t.setEnabled(true); },
         true,
         {5, -30},
         {400, 60}},
        {"emptied", [](Text& t, RectTransform&) { t.text.clear(); }, false, {5, -30}, {400, 60}},
    };
    for (const Step& s : steps) {
        EXPECT_GT(e.restingUntil(), e.time()) << "before: " << s.what;
        s.change(*text, *own);
        if (headless)
            EXPECT_GT(e.restingUntil(), e.time()) << s.what << ": the plate lags, asking no frame";
        else
            EXPECT_EQ(e.restingUntil(), e.time()) << s.what << ": the plate lags, a frame is due";
        e.runFrame();
        EXPECT_EQ(image->enabled(), s.shown) << s.what;
        if (s.shown) {
            EXPECT_EQ(rect->anchoredPosition, s.position) << s.what;
            EXPECT_FLOAT_EQ(rect->sizeDelta.x, s.size.x) << s.what;
            EXPECT_FLOAT_EQ(rect->sizeDelta.y, s.size.y) << s.what;
        }
        EXPECT_GT(e.restingUntil(), e.time()) << s.what << ": matched, the plate rests";
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, TextBackingOnClocks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Headless" : "EveryFrame"; });

}  // namespace
}  // namespace domino
