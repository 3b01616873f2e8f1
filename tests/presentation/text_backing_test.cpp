// The plate behind a banner text on the simulator's clock, which runs no
// frame while every behaviour rests: the plate rests while it matches its
// text, and never while it lags behind it.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "presentation/text_backing.h"

namespace domino {
namespace {

using namespace engine;

TEST(TextBacking, RestsWhileItMatchesItsTextAndFollowsEveryChange) {
    EngineOptions o;
    o.clock = makeSimulatedClock(0.1, /*skipIdle=*/true);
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

}  // namespace
}  // namespace domino
