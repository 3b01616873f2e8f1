// The table as the player sees it, read from the window's picture: the seat
// labels apart and on the screen when a solo table opens, the names on the
// screen and readable on every mat colour, the hands between the bars when
// zoomed in, the game button's text on one line inside its face, and arrows
// that show which end each one takes.
#include <map>
#include <set>

#include "picture_fixture.h"
#include "platform/engine/engine.h"
#include "profile/lang_controller.h"
#include "sdl_events.h"
#include "ui/ui_palette.h"

namespace domino::testing {
namespace {

// Checks the table by comparing two sources: the rectangles that the layout reports through
// rectOf, and the pixels of a captured frame from picture(). A test first drives the game into a
// known state by clicks, the wheel or the controllers, then lets the engine run so that movement
// ends, and only then captures; a rectangle and a picture can be compared only while nothing moves
// between them. Letters are found by colour, either by closeness to the text's own colour or as
// the difference between two captures. The names below build the label paths and are indexed by
// seat number, so seat 2 is nP.
const char* const kSeats[4] = {"localP", "eP", "nP", "wP"};

class SizedPictureTest : public PictureTest, public ::testing::WithParamInterface<WindowSize> {
  protected:
    // GoogleTest constructs the fixture before it calls SetUp, so a window opened during setup
    // already gets the size of the current parameter.
    SizedPictureTest() {
        windowWidth = GetParam().width;
        windowHeight = GetParam().height;
    }
};

// Adds up the distances of the three channels, after scaling the 0 to 1 colour to 0 to 255, and
// ignores alpha. Against pure white, a pixel of (240, 240, 240) is 15 + 15 + 15 = 45 away, which
// is just accepted at a tolerance of 45 and refused at 44.
bool nearColour(engine::Rgba8 a, engine::Color b, int tolerance) {
    auto d = [](int x, float y) { return std::abs(x - static_cast<int>(std::lround(y * 255))); };
    return d(a.r, b.r) + d(a.g, b.g) + d(a.b, b.b) <= tolerance;
}

using SoloLabels = SizedPictureTest;

TEST_P(SoloLabels, PressingSoloShowsFourLabelsApartOnTheScreen) {
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(e->runUntil([&] { return driver->nextGameOffered; }, 10));
    e->runFor(3);  // the labels reach their places
    engine::Picture p = picture();

    std::vector<std::pair<std::string, engine::Rect>> marks;
    for (const char* s : kSeats) {
        std::string label = std::string("/Canvas/") + s + "Label";
        ASSERT_NE(e->find(label), nullptr) << s << " has no label shown";
        marks.push_back({std::string("avatar of ") + s, rectOf(label + "/Avatar " + s)});
        marks.push_back({std::string("name of ") + s, rectOf(label + "/Avatar Text " + s)});
        // The name is drawn in its own colour inside its rect.
        auto* text = e->find(label + "/Avatar Text " + s)->getComponent<engine::Text>();
        ASSERT_FALSE(text->text.empty()) << s;
        // Each pixel adds 0 or 1. The loose tolerance of 60 also counts letter pixels slightly
        // blended with what lies behind them; more than 15 of them must be found, so a few stray
        // pixels do not pass for a name.
        int inked = 0;
        eachPixel(p, marks.back().second,
                  [&](int, int, engine::Rgba8 c) { inked += nearColour(c, text->color, 60); });
        EXPECT_GT(inked, 15) << "the name of " << s << " is not drawn";
    }
    for (const auto& [what, r] : marks)
        EXPECT_TRUE(onScreen(r)) << what << " leaves the screen: " << str(r);
    for (std::size_t i = 0; i < marks.size(); ++i)
        for (std::size_t j = i + 1; j < marks.size(); ++j) {
            const std::string& a = marks[i].first;
            const std::string& b = marks[j].first;
            // The seat is whatever follows the last space, so "avatar of eP" and "name of eP" both
            // give " eP" and are not compared. Eight rectangles make 28 pairs, of which these 4
            // are left out and 24 are checked.
            if (a.substr(a.rfind(' ')) == b.substr(b.rfind(' '))) continue;  // one seat
            EXPECT_FALSE(overlap(marks[i].second, marks[j].second))
                << a << " " << str(marks[i].second) << " covers " << b << " "
                << str(marks[j].second);
        }
}

// The layout is 720 units high whatever the window size, so 1280x720 gives a width of 1280 units
// and the two 4:3 sizes give 960, where labels have the least room. 1024x768 repeats the narrow
// layout with each unit drawn 768 / 720 pixels large.
INSTANTIATE_TEST_SUITE_P(Screens, SoloLabels,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{960, 720},
                                           WindowSize{1024, 768}),
                         sizeName);

using SeatNames = SizedPictureTest;

// Each name's letters against the pixels right around them: at least the
// contrast large text needs (3:1) on every mat colour, and on the screen.
TEST_P(SeatNames, NamesStayOnTheScreenAndReadableOnEveryMat) {
    startSoloGame();
    for (const auto& mat : ui::matColours()) {
        // The mat changes inside one running game, so the picture has to be taken again for each
        // colour; the name's rectangle and text are read again with it.
        ui->setMatColor(std::string(mat.name), false);
        engine::Picture p = picture(0.05);
        for (const char* s : kSeats) {
            std::string path = std::string("/Canvas/") + s + "Label/Avatar Text " + s;
            engine::Rect r = rectOf(path);
            auto* text = e->find(path)->getComponent<engine::Text>();
            ASSERT_FALSE(text->text.empty()) << s;
            ASSERT_TRUE(onScreen(r)) << "the name of " << s << " leaves the screen: " << str(r);

            // Coordinates of the letter pixels, kept as a set so that the ring below can ask
            // whether a neighbour belongs to a letter too.
            std::set<std::pair<int, int>> fill;
            double fillLum = 0;
            eachPixel(p, r, [&](int x, int y, engine::Rgba8 c) {
                // Tighter than the 60 used to see whether a name is drawn at all: pixels blended
                // at the letters' edges would pull the average towards the background and blur the
                // contrast being measured.
                if (!nearColour(c, text->color, 45)) return;
                fill.insert({x, y});
                fillLum += luminance(c);
            });
            // Also protects the division that follows from an empty set.
            ASSERT_GT(fill.size(), 15u) << "the name of " << s << " is not drawn on " << mat.name;
            fillLum /= static_cast<double>(fill.size());
            double ringLum = 0;
            int ring = 0;
            // Looks 2 and 3 pixels away from each letter pixel along both axes and skips distance
            // 1, where edges are blended. A letter pixel at (10, 10) samples (12, 10) and (13, 10)
            // to its right, unless those are letter pixels themselves.
            for (auto [x, y] : fill)
                for (auto [dx, dy] :
                     {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}})
                    if (!fill.count({x + dx, y + dy})) {
                        // A background pixel reached from several letter pixels is added once for
                        // each, so the mean leans towards the pixels most closely surrounded by
                        // letters.
                        ringLum += luminance(p.pixel(x + dx, y + dy));
                        ++ring;
                    }
            ASSERT_GT(ring, 0);
            ringLum /= ring;
            EXPECT_GE(contrast(fillLum, ringLum), 3.0)
                << "the name of " << s << " (\"" << text->text << "\") on the " << mat.name
                << " mat";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SeatNames,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{1024, 768}), sizeName);

TEST_F(PictureTest, ZoomedInTheHandsStayBetweenTheBarsAndBesideTheirLabels) {
    startSoloGame();
    engine::Vec2 screen = w->backend->screenSize();
    // Over a scroll list the wheel moves that list, so the pointer is first put in the middle of
    // the screen, over the table.
    pushMouse(*w->backend, {screen.x / 2, screen.y / 2}, SDL_MOUSEMOTION);
    // One notch per frame, so the zoom takes fifteen separate steps instead of one summed jump.
    for (int i = 0; i < 15; ++i) {
        pushWheel(1);
        e->runFrame();
    }
    // An orthographic camera shows less of the scene as this size shrinks, so a smaller value
    // means closer. Without this check the rest could pass on a view that never zoomed.
    ASSERT_LT(e->mainCamera()->orthographicSize, 16.0f) << "the wheel zooms in";
    e->runFor(2);  // the pieces settle
    engine::Picture p = picture();

    const engine::Rect top = rectOf("/Canvas/RankBar"), bottom = rectOf("/Canvas/BottomBar");
    // Screen y grows upwards, so the limit under the top bar is its y, and the limit over the
    // bottom bar is its y plus height. A bar with no height takes no room, and the screen's own
    // edge is the limit instead.
    const float topEdge = top.height > 0 ? top.y : screen.y;
    const float bottomEdge = bottom.height > 0 ? bottom.y + bottom.height : 0;
    for (int seat : {0, 2}) {
        engine::Rect hand = handBox(seat);
        EXPECT_GE(hand.y, bottomEdge)
            << "seat " << seat << "'s hand " << str(hand) << " goes under the bottom bar";
        EXPECT_LE(hand.y + hand.height, topEdge)
            << "seat " << seat << "'s hand " << str(hand) << " goes under the top bar";
        // Every piece of the hand shows: as many faces (or backs) side by side.
        EXPECT_EQ(pieceRunsIn(p, hand).size(), driver->handPieces(seat).size()) << "seat " << seat;
        // The seat's label stays beside its hand, not over it.
        std::string label =
            std::string("/Canvas/") + kSeats[seat] + "Label/Avatar Text " + kSeats[seat];
        EXPECT_FALSE(overlap(rectOf(label), hand)) << kSeats[seat];
    }
}

// The text drawn on the game button: what changes when its label is set.
TEST_F(PictureTest, TheGameButtonsTextLiesOnOneLineInsideItsFaceInEveryLanguage) {
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(e->runUntil([&] { return driver->nextGameOffered; }, 10));
    e->runFor(1);
    engine::GameObject* button = e->find("/Canvas/GameButton");
    ASSERT_NE(button, nullptr);
    auto* label = e->find("/Canvas/GameButton/Text")->getComponent<engine::Text>();
    const engine::Rect face = rectOf("/Canvas/GameButton");
    // The face's arrow keeps to its right edge (the button's picture).
    const float arrowFrom = face.x + face.width * 0.78f;
    // Pixels per layout unit: a window 1080 high gives 1.5. It turns the font size, which is in
    // units, into the pixels of the picture.
    const float scale = static_cast<float>(windowHeight) / 720.0f;

    for (const char* language : {"en", "es", "pt"}) {
        // The language is changed by a routine that runs over frames, so the frames below must
        // pass before Translate is asked for the new words.
        ui->startRoutine(ui->setLanguage(language));
        e->runFrames(3);
        for (const char* key : {"start", "next", "gameBtnImage", "gameBtnImage_restart"}) {
            const std::string shown = LangController::Instance().Translate(key);
            // The button is captured empty and then with its words. Everything else stays the
            // same, so the pixels that differ are the letters, whatever their colour or the face
            // behind them.
            label->text = "";
            engine::Picture bare = picture(0.05);
            label->text = shown;
            engine::Picture p = picture(0.05);
            // The bounds start inside out, minimum at the far edge and maximum at -1, so the first
            // changed pixel sets all four.
            int x0 = p.width(), x1 = -1, y0 = p.height(), y1 = -1, changed = 0, outside = 0;
            // Reaches 40 units beyond the face on each side; searching the face alone could never
            // find letters that stick out of it.
            engine::Rect around{face.x - 40, face.y - 40, face.width + 80, face.height + 80};
            eachPixel(p, around, [&](int x, int y, engine::Rgba8 c) {
                engine::Rgba8 b = bare.pixel(x, y);
                if (std::abs(c.r - b.r) + std::abs(c.g - b.g) + std::abs(c.b - b.b) < 60) return;
                ++changed;
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            });
            // With no changed pixels the bounds would still be inside out and the comparisons
            // below would mean nothing.
            ASSERT_GT(changed, 20) << language << " " << key << ": \"" << shown << "\"";
            // Window y counts down from the top while screen y counts up, so the face's upper
            // edge, y plus height, becomes the smallest window y.
            auto [fx0, fy0] = w->backend->screenToWindow({face.x, face.y + face.height});
            auto [ax, ay] = w->backend->screenToWindow({arrowFrom, face.y});
            (void)ay;
            outside += x0 < fx0 || y0 < fy0;
            EXPECT_EQ(outside, 0) << language << " \"" << shown << "\" leaves the button";
            EXPECT_LT(x1, ax) << language << " \"" << shown << "\" runs into the button's arrow";
            // One line is allowed one and a half font sizes from its highest to its lowest pixel.
            // At a font size of 30 and scale 1 that is 45 pixels, while a second line would start
            // about 30 lower and pass the limit.
            EXPECT_LE(y1 - y0, static_cast<int>(label->fontSize * scale * 1.5f))
                << language << " \"" << shown << "\" is not on one line";
        }
    }
}

TEST_F(PictureTest, TheArrowsShowWhichEndEachTakes) {
    startSoloGame();
    // The two ends must hold different values; with equal ones, a left arrow showing the right
    // end's number would go unnoticed.
    ASSERT_TRUE(e->runUntil(
        [&] { return driver->G->TileCount >= 2 && driver->G->LValue != driver->G->RValue; }, 120));
    driver->ShowArrows();
    engine::Picture p = picture();
    std::map<std::string, std::vector<engine::Rgba8>> seen;
    for (const char* arrow : {"LeftArrow", "RightArrow"}) {
        engine::GameObject* o = e->findWithTag(arrow);
        ASSERT_TRUE(o && o->activeInHierarchy()) << arrow;
        engine::Rect r =
            o->getComponent<engine::RectTransform>()->screenRect(w->backend->screenSize());
        int white = 0, all = 0;
        eachPixel(p, r, [&](int, int, engine::Rgba8 c) {
            ++all;
            white += c.r > 235 && c.g > 235 && c.b > 235;
            // Colours are kept in the order the pixels are visited, so the same index means the
            // same spot in both arrows as long as their sizes agree.
            seen[arrow].push_back(c);
        });
        ASSERT_GT(all, 0);
        EXPECT_LT(white, all / 2) << arrow << " is a blank square";
        // It names the end's number of pips.
        auto* value = o->find("End") ? o->find("End")->getComponent<engine::Text>() : nullptr;
        ASSERT_NE(value, nullptr) << arrow;
        const int end = std::string(arrow) == "LeftArrow" ? driver->G->LValue : driver->G->RValue;
        EXPECT_EQ(value->text, std::to_string(end)) << arrow;
    }
    // The two glyphs differ: each points its own way.
    const auto& l = seen["LeftArrow"];
    const auto& rr = seen["RightArrow"];
    // Must stop the test on a mismatch, since the loop below uses the left arrow's length to index
    // both lists.
    ASSERT_EQ(l.size(), rr.size());
    // Counts the spots where red and green together differ by more than 80. More than a tenth must
    // do so: for arrows of 40 by 40 pixels, over 160 of 1600.
    int differ = 0;
    for (std::size_t i = 0; i < l.size(); ++i)
        differ += std::abs(l[i].r - rr[i].r) + std::abs(l[i].g - rr[i].g) > 80;
    EXPECT_GT(differ, static_cast<int>(l.size() / 10)) << "both arrows look the same";
}

}  // namespace
}  // namespace domino::testing
