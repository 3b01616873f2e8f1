/*
 * Checks the drawn pictures by looking at their pixels. Pictures are fetched by path through
 * drawPicture or straight from the functions that draw flags, avatars and pip faces, and are then
 * sampled at chosen points, counted or compared as whole buffers. Two helpers do the measuring:
 * one counts separate dark areas, the other tells how far apart two colours are. The last tests
 * cover the canvas that carries the pixels, including its edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <set>

#include "scenes/art/canvas.h"
#include "scenes/art/pictures.h"

namespace domino::art {
namespace {

// Counts the separate dark blobs of a picture (4-connected pixels darker
// than the threshold): on a pip face, its pips.
int darkBlobs(const Canvas& c, int threshold = 90) {
    std::vector<char> seen(static_cast<std::size_t>(c.width()) * c.height(), 0);
    // The alpha test keeps clear pixels out whatever colour they hold. A solid pixel of 60, 60, 60
    // averages 60 and is dark under the default threshold; one of 90, 90, 90 is not.
    auto dark = [&](int x, int y) {
        Rgba p = c.at(x, y);
        return p.a > 128 && (p.r + p.g + p.b) / 3 < threshold;
    };
    int blobs = 0;
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            // Each unseen dark pixel starts a new blob, and the search below marks all that is
            // joined to it, so the scan does not count the same blob twice.
            if (seen[y * c.width() + x] || !dark(x, y)) continue;
            ++blobs;
            std::queue<std::pair<int, int>> q;
            q.push({x, y});
            // Pixels are marked when they enter the queue, not when they leave it, so one with
            // several dark neighbours is queued once.
            seen[y * c.width() + x] = 1;
            while (!q.empty()) {
                auto [px, py] = q.front();
                q.pop();
                const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    int nx = px + dx[k], ny = py + dy[k];
                    // The bounds come first because the index below is flat: an x of -1 would land
                    // on the last pixel of the row above.
                    if (nx < 0 || ny < 0 || nx >= c.width() || ny >= c.height()) continue;
                    if (seen[ny * c.width() + nx] || !dark(nx, ny)) continue;
                    seen[ny * c.width() + nx] = 1;
                    q.push({nx, ny});
                }
            }
        }
    }
    return blobs;
}

// Adds up the differences of the three channels, from 0 for equal colours to 765 for black against
// white. Alpha is left out, so tests that care about it check it on its own.
int distance(Rgba a, Rgba b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

TEST(PipFaces, EachFaceShowsItsNumberOfPips) {
    for (int pips = 0; pips <= 6; ++pips) {
        // The face is drawn at a small and a larger size because pips that touch at 32 pixels
        // would merge into fewer blobs.
        for (int size : {32, 128}) {
            auto face = drawPicture("Images/Die" + std::to_string(pips));
            ASSERT_TRUE(face);
            EXPECT_EQ(darkBlobs(*face), pips) << "Die" << pips;
            EXPECT_EQ(darkBlobs(drawPipFace(pips, size)), pips) << "Die" << pips << " at " << size;
        }
    }
}

TEST(Pictures, EveryListedPathDrawsAPictureAndPathsAreUnique) {
    std::set<std::string> seen;
    for (const auto& path : picturePaths()) {
        // The insert reports false for a path that is already in the set, which is how a double
        // entry is caught.
        EXPECT_TRUE(seen.insert(path).second) << "listed twice: " << path;
        auto pic = drawPicture(path);
        ASSERT_TRUE(pic) << path;
        EXPECT_GT(pic->width(), 0) << path;
        EXPECT_EQ(pic->pixels().size(), static_cast<std::size_t>(pic->width()) * pic->height() * 4);
        int opaque = 0;
        // Pixels are four bytes with alpha last, so the walk starts at 3 and steps by 4. A picture
        // of 100 by 100 needs more than 500 nearly solid pixels to pass.
        for (std::size_t i = 3; i < pic->pixels().size(); i += 4) opaque += pic->pixels()[i] > 200;
        EXPECT_GT(opaque, pic->width() * pic->height() / 20) << path << " is nearly empty";
    }
}

TEST(Pictures, NamesTheGameAsksForAreDrawn) {
    // Paths are matched with their exact letters, so the capital M in "IMages/fl/UN" has to stay;
    // the next test shows that "images/die3" finds nothing.
    const char* wanted[] = {"Images/Die0",
                            "Images/Die6",
                            "Images/Avatars/genericP/genericP00",
                            "Images/Avatars/genericP/genericP19",
                            "Images/Avatars/genericlocalP",
                            "Images/Avatars/genericeP",
                            "Images/Avatars/genericnP",
                            "Images/Avatars/genericwP",
                            "Images/fl/_unknown",
                            "Images/fl/FID",
                            "IMages/fl/UN",
                            "ColorfulButtons/SoundOn",
                            "ColorfulButtons/MusicOff",
                            "ColorfulButtons/chevron-down-grey",
                            "ColorfulButtons/online",
                            "ColorfulButtons/offline",
                            "ColorfulButtons/warning",
                            "ColorfulButtons/Play",
                            "ColorfulButtons/Lock-Icon-PNG-Graphic-Cave",
                            "ColorfulButtons/Lock-Unlock-Icon-PNG-Graphic-Cave1",
                            "Images/UI/Panels/ribbon3th",
                            "Images/UI/Panels/UpArrow",
                            "Images/logo/logo",
                            "Images/logo/corvaLixURLAndroid"};
    for (const char* path : wanted) EXPECT_TRUE(drawPicture(path)) << path;
    for (const char* code :
         {"VE", "BR", "CL", "CO", "CR", "PA", "ES", "CU", "DO", "MX", "PR", "US"})
        EXPECT_TRUE(drawPicture(std::string("Images/fl/") + code)) << code;
}

TEST(Pictures, UnknownAndMalformedPathsGiveNothing) {
    // The whole path has to match: "Die66" is not taken as Die6 with something after it. Avatar
    // numbers have two digits and end at 19, so both genericP20 and genericP5 are refused.
    for (const char* path :
         {"", "Images/Die7", "Images/Die", "Images/Die-1", "Images/Die66",
          "Images/Avatars/genericP/genericP20", "Images/Avatars/genericP/genericP5",
          "Images/Avatars/genericxP", "ColorfulButtons/Nope", "Images/fl/ZZ",
          "Images/gameSamples/sample9", "images/die3"})
        EXPECT_FALSE(drawPicture(path)) << path;
}

TEST(Flags, ColoursSitWhereTheFlagHasThem) {
    struct Case {
        const char* code;
        float fx, fy;  // sample point as a fraction of the flag's size
        Rgba colour;
    };
    const Case cases[] = {
        {"ES", 0.9f, 0.5f, rgb(241, 191, 0)},   {"ES", 0.5f, 0.1f, rgb(170, 21, 27)},
        {"CO", 0.5f, 0.2f, rgb(252, 209, 22)},  {"CO", 0.5f, 0.9f, rgb(206, 17, 38)},
        {"MX", 0.1f, 0.5f, rgb(0, 104, 71)},    {"MX", 0.9f, 0.5f, rgb(206, 17, 38)},
        {"VE", 0.1f, 0.1f, rgb(255, 204, 0)},   {"VE", 0.1f, 0.9f, rgb(207, 20, 43)},
        {"BR", 0.03f, 0.1f, rgb(0, 151, 57)},   {"BR", 0.5f, 0.35f, rgb(0, 39, 118)},
        {"US", 0.39f, 0.52f, rgb(60, 59, 110)}, {"US", 0.9f, 0.02f, rgb(178, 34, 52)},
        {"CL", 0.9f, 0.9f, rgb(213, 43, 30)},   {"CL", 0.9f, 0.1f, rgb(255, 255, 255)},
        {"CR", 0.5f, 0.5f, rgb(206, 17, 38)},   {"PA", 0.9f, 0.1f, rgb(210, 16, 52)},
        {"DO", 0.1f, 0.1f, rgb(0, 45, 98)},     {"CU", 0.9f, 0.1f, rgb(0, 42, 143)},
        {"PR", 0.9f, 0.1f, rgb(237, 0, 0)},     {"UN", 0.05f, 0.05f, rgb(0, 158, 219)},
    };
    for (const auto& c : cases) {
        Canvas flag = drawFlag(c.code);
        // A fraction below 1 always lands inside the flag: on a width of 100, 0.5 reads column 50.
        Rgba got =
            flag.at(static_cast<int>(c.fx * flag.width()), static_cast<int>(c.fy * flag.height()));
        // The limit is on the sum of the channels, so being 4 off in each of the three already
        // fails.
        EXPECT_LT(distance(got, c.colour), 12) << c.code << " at " << c.fx << "," << c.fy;
    }
}

// Asked directly, the flag drawer falls back to a picture, unlike drawPicture, which gives nothing
// for "Images/fl/ZZ". The last check makes sure that a known code is not drawn as the fallback
// too.
TEST(Flags, AnUnknownCodeGivesTheUnknownFlag) {
    EXPECT_EQ(drawFlag("ZZ").pixels(), drawFlag("_unknown").pixels());
    EXPECT_EQ(drawFlag("").pixels(), drawFlag("_unknown").pixels());
    EXPECT_NE(drawFlag("MX").pixels(), drawFlag("_unknown").pixels());
}

TEST(Avatars, TheTwentyAreDistinctRoundPictures) {
    // The set compares whole pixel buffers, so two equal avatars would count once. Twenty numbered
    // ones and the local player's make 21.
    std::set<std::vector<std::uint8_t>> distinct;
    for (int i = 0; i < 20; ++i) {
        Canvas a = drawAvatar(i);
        distinct.insert(a.pixels());
        EXPECT_EQ(a.at(0, 0).a, 0) << "corner of avatar " << i << " should be clear";
        EXPECT_EQ(a.at(a.width() / 2, a.height() / 2).a, 255) << "avatar " << i;
    }
    distinct.insert(drawLocalAvatar().pixels());
    EXPECT_EQ(distinct.size(), 21u);
}

TEST(Icons, ColourSwatchesShowTheMatColourOpaque) {
    ASSERT_EQ(matColours().size(), 7u);
    for (const auto& m : matColours()) {
        auto icon = drawPicture(std::string("ColorfulButtons/") + m.icon);
        ASSERT_TRUE(icon) << m.icon;
        Rgba centre = icon->at(icon->width() / 2, icon->height() / 2);
        Rgba expected = m.colour;
        expected.a = 255;
        EXPECT_LT(distance(centre, expected), 6) << m.name;
        // The colour distance ignores alpha, so a see-through swatch would pass the check above
        // and is caught here.
        EXPECT_EQ(centre.a, 255) << m.name;
    }
}

TEST(Canvas, ShapesCoverTheirArea) {
    Canvas c(100, 100);
    c.fillCircle(50, 50, 20, rgb(255, 0, 0));
    // Alpha is added up as a fraction, so a pixel half covered by the edge counts as half. The sum
    // should come near pi times 20 squared, about 1257.
    double covered = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) covered += c.at(x, y).a / 255.0;
    EXPECT_NEAR(covered, 3.14159 * 400, 20);

    Canvas r(10, 10);
    // The arguments are corner, width and height, and the far edges are not included: columns 2 to
    // 5 and rows 2 to 4 are filled, so column 6 and row 5 stay clear.
    r.fillRect(2, 2, 4, 3, rgb(0, 255, 0));
    EXPECT_EQ(r.at(2, 2), rgb(0, 255, 0));
    EXPECT_EQ(r.at(5, 4), rgb(0, 255, 0));
    EXPECT_EQ(r.at(6, 4).a, 0);
    EXPECT_EQ(r.at(5, 5).a, 0);
}

TEST(Canvas, BlendingHalfOverOpaqueMixesAndOutOfBoundsIsIgnored) {
    Canvas c(2, 2, rgb(0, 0, 255));
    // Half of 255 is 127.5, hence the tolerance of 1 on both channels. Blending over a solid pixel
    // must leave it solid.
    c.blend(0, 0, rgb(255, 0, 0), 0.5f);
    Rgba p = c.at(0, 0);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_NEAR(p.b, 127, 1);
    EXPECT_EQ(p.a, 255);
    // The canvas has only columns and rows 0 and 1, so each of these writes falls outside it. They
    // must change nothing, and a read from outside gives a clear pixel.
    c.blend(-1, 0, rgb(255, 0, 0), 1);
    c.blend(2, 2, rgb(255, 0, 0), 1);
    c.set(5, 5, rgb(1, 2, 3));
    EXPECT_EQ(c.at(5, 5).a, 0);
    // A negative width is taken as 0 and leaves no pixels, although the height is positive.
    Canvas empty(-3, 4);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_TRUE(empty.pixels().empty());
}

}  // namespace
}  // namespace domino::art
