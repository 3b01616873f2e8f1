/*
 * Drives interface widgets by path, tap, key, text and wheel, and checks their state and what
 * their listeners hear. Tests that use Screen get a canvas filling 1280 by 720 and add their
 * widgets below it. Taps and queued input are followed by runFrame before their effect is checked,
 * while press and the setters are checked straight away. A set that leaves the value as it was, or
 * that goes through a WithoutNotify form, calls no listener.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

using namespace domino::engine;

namespace {
// A 1280x720 screen with a canvas filling it.
struct Screen {
    Engine engine;
    GameObject* canvas;
    Screen() {
        canvas = engine.createObject("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<RectTransform>()->stretch();
    }
    // The position counts from the parent's rect, or from the canvas when no parent is given. The
    // caller adds the widget itself to the returned object.
    GameObject* at(const char* name, Vec2 pos, Vec2 size, GameObject* parent = nullptr) {
        GameObject* o = engine.createObject(name, parent ? parent : canvas);
        o->addComponent<RectTransform>()->place(pos, size);
        return o;
    }
};
}  // namespace

TEST(Button, PressByPathHonoursInteractableAndActive) {
    Screen s;
    GameObject* bar = s.at("RankBar", {0, 600}, {1280, 120});
    GameObject* score = s.at("Score Button", {10, 10}, {100, 40}, bar);
    auto* button = score->addComponent<Button>();
    int clicks = 0;
    button->onClick.addListener([&] { ++clicks; });

    EXPECT_TRUE(s.engine.press("/Canvas/RankBar/Score Button"));
    EXPECT_EQ(clicks, 1);
    button->interactable = false;
    EXPECT_FALSE(s.engine.press("/Canvas/RankBar/Score Button"));
    button->interactable = true;
    // Hiding the bar and not the button shows that an inactive ancestor blocks the click too,
    // whether it comes by path or directly.
    bar->setActive(false);
    EXPECT_FALSE(s.engine.press("/Canvas/RankBar/Score Button"));
    EXPECT_FALSE(button->click());
    bar->setActive(true);
    EXPECT_FALSE(s.engine.press("/Canvas/Nothing"));
    EXPECT_EQ(clicks, 1);

    // Dropping the handlers, as the screens do before wiring again.
    button->onClick.removeAllListeners();
    // The result tells whether the button accepted the click, not whether a handler ran.
    EXPECT_TRUE(button->click());
    EXPECT_EQ(clicks, 1);
}

TEST(Button, ATapOnItsRectClicksIt) {
    Screen s;
    GameObject* b = s.at("Go", {100, 100}, {200, 50});
    int clicks = 0;
    b->addComponent<Button>()->onClick.addListener([&] { ++clicks; });
    auto* label = s.engine.createObject("Text", b);
    label->addComponent<RectTransform>()->stretch();
    label->addComponent<Image>();  // a child picture takes the hit; the button gets the click
    // The button covers x 100 to 300 and y 100 to 150, so this point lies inside. Both taps are
    // queued before the single runFrame.
    s.engine.tap({150, 120});
    s.engine.tap({500, 500});  // outside
    s.engine.runFrame();
    EXPECT_EQ(clicks, 1);
}

TEST(RectTransform, AnchorsPivotAndSizeGiveTheScreenRect) {
    Screen s;
    struct Case {
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Rect expected;
    } cases[] = {
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}},
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 1260, 700}},
        {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 40}, {1235, 675, 40, 40}},
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 30}, {0, 10, 1280, 30}},
    };
    GameObject* o = s.engine.createObject("O", s.canvas);
    auto* rt = o->addComponent<RectTransform>();
    // The anchors pick a region of the parent, sizeDelta is added to that region's size, and the
    // pivot is the point of the result that the anchored position places. Centred: 640 - 50 = 590
    // and 360 - 25 = 335. Stretched with -20: 1280 - 20 = 1260 wide, starting at 10. Anchored at
    // (1, 1): 1280 - 5 - 40 = 1235.
    for (const auto& c : cases) {
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        EXPECT_EQ(rt->screenRect({1280, 720}), c.expected);
    }
    // A child is placed inside its parent's rect.
    rt->place({100, 100}, {200, 200});
    // The check below also needs place to have replaced the anchors and pivot left by the last
    // case. Still stretched, the parent would be 1480 wide and start at 740 - 740 = 0, putting the
    // child at x = 10 instead of 110.
    GameObject* child = s.engine.createObject("C", o);
    auto* crt = child->addComponent<RectTransform>();
    crt->place({10, 10}, {20, 20});
    EXPECT_EQ(crt->screenRect({1280, 720}), (Rect{110, 110, 20, 20}));
}

TEST(Toggle, FlipsNotifiesAndQuietSetDoesNot) {
    Screen s;
    auto* t = s.at("Private", {0, 0}, {50, 50})->addComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged.addListener([&](bool on) { seen.push_back(on); });
    EXPECT_TRUE(s.engine.press("/Canvas/Private"));
    EXPECT_TRUE(t->isOn());
    t->setIsOn(true);  // no change, no call
    t->setIsOnWithoutNotify(false);
    t->setIsOn(true);
    // The first true comes from the press. The second comes from the last setIsOn, a real change
    // because the quiet set had put the toggle back to false.
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

TEST(InputField, TypingEditingAndEndEdit) {
    Screen s;
    GameObject* f = s.at("GameName", {0, 0}, {300, 40});
    auto* text = s.engine.createObject("Text", f)->addComponent<Text>();
    auto* placeholder = s.engine.createObject("Placeholder", f)->addComponent<Text>();
    auto* field = f->addComponent<InputField>();
    field->characterLimit = 6;
    std::vector<std::string> changes, ends;
    field->onValueChanged.addListener([&](const std::string& v) { changes.push_back(v); });
    field->onEndEdit.addListener([&](const std::string& v) { ends.push_back(v); });
    EXPECT_TRUE(placeholder->enabled());

    s.engine.tap({10, 10});
    s.engine.input().push(TextInput{"Mesa"});
    // The limit counts UTF-8 bytes: 4 for "Mesa" and 2 for the ñ fill the 6, so the rest is
    // dropped. Counting letters would have let the first o in as well.
    s.engine.input().push(TextInput{"ñoño"});  // cut at the limit, never inside a character
    // Backspace takes away the whole ñ, both of its bytes.
    s.engine.input().push(KeyDown{Key::Backspace});
    s.engine.runFrame();
    EXPECT_EQ(field->text(), "Mesa");
    EXPECT_EQ(text->text, "Mesa");
    EXPECT_FALSE(placeholder->enabled());
    EXPECT_TRUE(field->focused());
    // The listener hears the text after every event, even though the three were handled in one
    // frame.
    EXPECT_EQ(changes, (std::vector<std::string>{"Mesa", "Mesañ", "Mesa"}));

    s.engine.input().push(KeyDown{Key::Return});
    s.engine.runFrame();
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(ends, (std::vector<std::string>{"Mesa"}));
    s.engine.input().push(TextInput{"x"});  // nobody has the keyboard
    s.engine.runFrame();
    EXPECT_EQ(field->text(), "Mesa");

    field->setText("");
    EXPECT_TRUE(placeholder->enabled());
    EXPECT_EQ(s.engine.textAt("/Canvas/GameName"), "");
}

TEST(InputField, TappingElsewhereEndsEditing) {
    Screen s;
    auto* a = s.at("A", {0, 0}, {100, 40})->addComponent<InputField>();
    auto* b = s.at("B", {0, 100}, {100, 40})->addComponent<InputField>();
    int endsA = 0;
    a->onEndEdit.addListener([&](const std::string&) { ++endsA; });
    a->activate();
    EXPECT_EQ(s.engine.focusedField(), a);
    // B spans y 100 to 140, so the point lies in it. The one tap both ends editing in A and gives
    // B the focus.
    s.engine.tap({10, 110});
    s.engine.runFrame();
    EXPECT_EQ(endsA, 1);
    EXPECT_TRUE(b->focused());
    EXPECT_FALSE(a->focused());
}

TEST(Dropdown, OptionsValueCaptionAndListeners) {
    Screen s;
    s.engine.resources().registerPicture("Images/fl/MX", Picture(2, 2, {0, 255, 0, 255}));
    GameObject* d = s.at("Rules Button", {0, 0}, {200, 40});
    auto* label = s.engine.createObject("Label", d)->addComponent<Text>();
    auto* flag = s.engine.createObject("Flag", d)->addComponent<Image>();
    auto* dd = d->addComponent<Dropdown>();
    dd->addOption("FID\t(100)", "Images/fl/FID");
    // Picture paths ignore letter case: "IMages" finds the picture registered under "Images".
    dd->addOption("MX\t(200)", "IMages/fl/MX");
    std::vector<int> seen;
    dd->onValueChanged.addListener([&](int v) { seen.push_back(v); });

    dd->setValue(1);
    EXPECT_EQ(label->text, "MX\t(200)");
    ASSERT_TRUE(flag->sprite.valid());
    EXPECT_EQ(flag->sprite.picture->pixel(0, 0), (Rgba8{0, 255, 0, 255}));
    dd->setValue(7);  // clamped to the last: no change
    dd->setValueWithoutNotify(0);
    EXPECT_EQ(label->text, "FID\t(100)");
    EXPECT_FALSE(flag->sprite.valid());  // no such picture
    EXPECT_TRUE(s.engine.press("/Canvas/Rules Button"));
    EXPECT_TRUE(dd->expanded());
    EXPECT_TRUE(dd->choose(1));
    EXPECT_FALSE(dd->expanded());
    // The two calls come from setValue(1) and choose(1). The 7 was clamped to the value already
    // held, and the quiet set to 0 is what made the later choice of 1 a change.
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));

    dd->interactable = false;
    EXPECT_FALSE(dd->choose(0));
    EXPECT_EQ(dd->value(), 1);
    dd->clearOptions();
    // With no options left the value is 0, which is then not a valid index into options.
    EXPECT_EQ(dd->value(), 0);
    EXPECT_TRUE(dd->options().empty());
}

TEST(ScrollRect, NormalisedPositionIsClampedPerAxis) {
    Screen s;
    auto* list = s.at("List", {0, 0}, {300, 300})->addComponent<ScrollRect>();
    list->vertical = true;
    list->horizontal = false;
    std::vector<Vec2> seen;
    list->onValueChanged.addListener([&](Vec2 p) { seen.push_back(p); });
    // The vertical position starts at 1, so 1.5 is clamped to the value it already has.
    list->setVerticalNormalizedPosition(1.5f);  // already at the top: nothing
    list->setNormalizedPosition({0.7f, 0.25f});
    // With horizontal off, x stays at 0 and the 0.7 is ignored.
    EXPECT_EQ(list->normalizedPosition(), (Vec2{0, 0.25f}));
    list->setVerticalNormalizedPosition(-3);
    EXPECT_EQ(list->verticalNormalizedPosition(), 0);
    // The wheel over the list scrolls it.
    s.engine.input().push(Wheel{{10, 10}, 2});
    s.engine.runFrame();
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.2f, 1e-6);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(SnapScrollView, PanelsFromTemplatesPagesAndRemoval) {
    Screen s;
    s.engine.resources().registerTemplate("Prefabs/GameObjectTableElemet", [](GameObject& root) {
        root.engine().createObject("Players", &root)->addComponent<Text>();
    });
    auto* view = s.at("TableScroll", {0, 0}, {600, 300})->addComponent<SnapScrollView>();
    for (int i = 0; i < 3; ++i) {
        GameObject* p = view->addPanel("Prefabs/GameObjectTableElemet");
        ASSERT_NE(p, nullptr);
        p->setName("Card" + std::to_string(i));
    }
    EXPECT_EQ(view->panelCount(), 3u);
    std::vector<int> pages;
    view->onPageChanged.addListener([&](int p) { pages.push_back(p); });
    // With three panels, 5 is clamped to page 2. Removing panel 1 moves Card2 from index 2 to 1,
    // and the current page follows it and is reported as 1. Removing the rest reports 0.
    view->goToPage(5);
    EXPECT_EQ(view->currentPage(), 2);
    view->removePanel(1);
    view->removePanel(9);  // ignored
    EXPECT_EQ(view->panelCount(), 2u);
    EXPECT_EQ(view->panels()[1]->name(), "Card2");
    EXPECT_EQ(view->currentPage(), 1);
    view->removeAllPanels();
    // Gives the removed panels a frame to leave the tree before the children are counted.
    s.engine.runFrame();
    EXPECT_EQ(view->panelCount(), 0u);
    EXPECT_EQ(view->gameObject().childCount(), 0u);
    EXPECT_EQ(pages, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(view->addPanel("Prefabs/Nothing"), nullptr);
}

TEST(Animator, BooleanParameters) {
    Screen s;
    auto* a = s.canvas->addComponent<Animator>();
    // Reading an unknown parameter gives false and does not create it, as the next check shows.
    EXPECT_FALSE(a->getBool("open"));
    EXPECT_FALSE(a->hasParameter("open"));
    int changes = 0;
    // The comparison adds 1 for "open" and 0 for another name. Setting true a second time is no
    // change, which leaves two calls: on and off.
    a->onParameterChanged.addListener([&](const std::string& n) { changes += n == "open"; });
    a->setBool("open", true);
    a->setBool("open", true);
    EXPECT_TRUE(a->getBool("open"));
    a->setBool("open", false);
    EXPECT_FALSE(a->getBool("open"));
    EXPECT_EQ(changes, 2);
}

namespace {
struct Tooltip : Behaviour {
    std::string text;
    // Draws the text twice, yellow over black and shifted by one unit, so that the black shows as
    // a shadow. An empty text adds no labels.
    void onGUI() override {
        if (text.empty()) return;
        engine().gui().label({10, 20, 300, 60}, text, {Color::black()});
        engine().gui().label({9, 19, 300, 60}, text, {Color::yellow()});
    }
};
}  // namespace

TEST(Gui, LabelsAreDrawnEachInterfacePass) {
    Engine engine;
    auto* t = engine.createObject("Tip")->addComponent<Tooltip>();
    t->text = "3: Ana";
    engine.runFrame();
    ASSERT_EQ(engine.gui().labels().size(), 2u);
    EXPECT_EQ(engine.gui().labels()[1].text, "3: Ana");
    EXPECT_EQ(engine.gui().labels()[1].style.color, Color::yellow());
    t->text.clear();
    engine.runFrame();
    // Labels do not carry over from one frame to the next; a behaviour has to draw them again in
    // each pass to keep them on show.
    EXPECT_TRUE(engine.gui().labels().empty());
}

TEST(RectTransform, UnderAScaledParentTheTransformPositionCountsInItsUnits) {
    struct Case {
        float parentScale;
        Vec3 moved;
        Vec2 anchored;
        Vec2 centre;  // expected, on a 1280 x 720 screen
    };
    const Case cases[] = {
        {15, {2, -1, -26}, {0, 0}, {640 + 30, 360 - 15}},  // a seat label on its way
        {15, {0, 0, 0}, {10, 20}, {650, 380}},
        // unscaled: the anchored position alone places it, even when the
        // transform was set to the same place
        {1, {-85, 0, 0}, {-85, 0}, {640 - 85, 360}},
    };
    // At scale 15 the moved position gives 2 * 15 = 30 and -1 * 15 = -15, and its z plays no part.
    // The anchored (10, 20) is added without scaling. In the last case both positions are -85, yet
    // the centre moves once, to 555 and not to 470.
    for (const Case& c : cases) {
        Engine engine;
        GameObject* canvas = engine.createObject("Canvas");
        canvas->addComponent<Canvas>();
        canvas->addComponent<RectTransform>()->stretch();
        canvas->transform().setLocalScale({c.parentScale, c.parentScale, 1});
        GameObject* label = engine.createObject("Label", canvas);
        auto* rt = label->addComponent<RectTransform>();
        rt->sizeDelta = {200, 60};
        rt->anchoredPosition = c.anchored;
        label->transform().setLocalPosition(c.moved);
        Rect r = rt->screenRect({1280, 720});
        EXPECT_FLOAT_EQ(r.x + r.width / 2, c.centre.x) << c.parentScale;
        EXPECT_FLOAT_EQ(r.y + r.height / 2, c.centre.y) << c.parentScale;
        // The parent's scale of 15 changes the offset but not the size, which would otherwise be
        // 3000.
        EXPECT_FLOAT_EQ(r.width, 200);
    }
}
