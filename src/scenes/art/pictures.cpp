/*
 * Paints the game's small pictures in code and hands them out by resource path. drawPicture strips
 * a known prefix from the path and passes the rest to a painter, which builds a Canvas and returns
 * it by value; a path it doesn't recognise gives nullopt. picturePaths lists the paths on offer,
 * so a new picture needs both an entry there and a branch in drawPicture. Painters work in
 * fractions of the canvas size and rely on paint order, later shapes covering earlier ones. The
 * shared state is a set of constant tables, mostly built on first use inside their accessor
 * functions.
 */
#include "scenes/art/pictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numbers>

namespace domino::art {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// rgb is constexpr, so these colours are set before any code runs and are ready for the
// function-local tables whenever those are first built.
const Rgba kIvory = rgb(250, 246, 232);
const Rgba kPip = rgb(22, 22, 28);
const Rgba kWhite = rgb(255, 255, 255);
const Rgba kClear = rgb(0, 0, 0, 0);

// Pip centres on a 3 x 3 grid (column, row), for 0 to 6 pips.
const std::vector<std::pair<int, int>>& pipGrid(int pips) {
    // The index is the pip count, so the order of the rows matters. Six is two full columns (0 and
    // 2) of three, which makes a face upright rather than lying on its side.
    static const std::vector<std::vector<std::pair<int, int>>> grid = {
        {},
        {{1, 1}},
        {{0, 0}, {2, 2}},
        {{0, 0}, {1, 1}, {2, 2}},
        {{0, 0}, {2, 0}, {0, 2}, {2, 2}},
        {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}},
        {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}},
    };
    // Counts outside 0 to 6 are clamped, so -1 gives a blank face and 9 gives six pips. The
    // reference points into the static table and stays valid after the call.
    return grid[std::clamp(pips, 0, 6)];
}

// Hue (degrees), saturation and value to a colour.
Rgba hsv(float h, float s, float v) {
    // The inner fmod keeps the sign of h, so 360 is added before the second one: -90 becomes 270,
    // then 4.5 sectors of 60 degrees. The whole part picks the sector and the fraction f blends
    // within it.
    h = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f) / 60.0f;
    int i = static_cast<int>(h);
    float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // These starting values are sector 0 (red towards yellow), which is why the switch has no case
    // for it. As an example, hsv(137.5, 0.55, 0.85) lands in sector 2 with f about 0.29 and gives
    // rgb(97, 216, 132).
    float r = v, g = t, b = p;
    switch (i) {
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;
    }
    // The conversion truncates, and s and v must lie in 0..1 or a channel could leave the byte
    // range and wrap.
    return rgb(static_cast<int>(r * 255), static_cast<int>(g * 255), static_cast<int>(b * 255));
}

// Equal stripes, top to bottom.
void horizontalStripes(Canvas& c, const std::vector<Rgba>& colours) {
    // Float division keeps the stripes equal when the height isn't a multiple of the count. Each
    // stripe is drawn one pixel too tall so that no background shows through the soft edge, and
    // the next stripe then covers the surplus; this needs the top to bottom order. An empty list
    // draws nothing.
    float h = static_cast<float>(c.height()) / colours.size();
    for (std::size_t i = 0; i < colours.size(); ++i)
        c.fillRect(0, i * h, c.width(), h + 1, colours[i]);
}

// Works as horizontalStripes does, left to right, with the same one-pixel overlap.
void verticalStripes(Canvas& c, const std::vector<Rgba>& colours) {
    float w = static_cast<float>(c.width()) / colours.size();
    for (std::size_t i = 0; i < colours.size(); ++i)
        c.fillRect(i * w, 0, w + 1, c.height(), colours[i]);
}

// A person's head and shoulders, the avatars' common figure.
void drawFigure(Canvas& c, Rgba skin, Rgba hair, Rgba shirt) {
    // One scale serves both axes, so the canvas must be square. The order is shirt, neck, head,
    // hair, then eyes and mouth; the head hides the top of the neck and the hair hides the top of
    // the head.
    float s = static_cast<float>(c.width());
    c.fillEllipse(s * 0.5f, s * 0.98f, s * 0.36f, s * 0.3f, shirt);
    c.fillRect(s * 0.44f, s * 0.58f, s * 0.12f, s * 0.12f, shade(skin, 0.9f));
    c.fillCircle(s * 0.5f, s * 0.42f, s * 0.2f, skin);
    // hair: a cap over the top of the head
    c.fillShape(
        [=](float px, float py) {
            // The larger of two signed distances is the overlap of two shapes, here a disc
            // slightly bigger than the head and the half-plane above the hair line. With s = 100,
            // the point (50, 30) gives max(-11.5, -6) and is hair, while (50, 40) gives max(-21.5,
            // 4) and stays skin.
            float d = sdCircle(px, py, s * 0.5f, s * 0.4f, s * 0.215f);
            float below = py - s * 0.36f;  // positive under the hair line
            return std::max(d, below);
        },
        hair, 0, 0, s, s);
    c.fillCircle(s * 0.43f, s * 0.44f, s * 0.022f, kPip);
    c.fillCircle(s * 0.57f, s * 0.44f, s * 0.022f, kPip);
    c.line(s * 0.45f, s * 0.52f, s * 0.55f, s * 0.52f, s * 0.02f, shade(skin, 0.6f));
}

// The common base of the three avatar painters: a disc shaded from lighter at the top to darker at
// the bottom. The radius stops one pixel short of the canvas edge, which leaves room for the soft
// rim. finishBadgeMask uses the same circle, so the two must change together.
Canvas roundBadge(int size, Rgba background) {
    Canvas c(size, size, kClear);
    float s = static_cast<float>(size);
    c.fillShaded([=](float px, float py) { return sdCircle(px, py, s / 2, s / 2, s / 2 - 1); },
                 [=](float, float py) {
                     return mix(shade(background, 1.15f), shade(background, 0.8f), py / s);
                 },
                 0, 0, s, s);
    return c;
}

// Called last by the avatar painters, because the shoulders they draw run past the disc and have
// to be trimmed. It takes the canvas by value, so a caller can move its own in and get the same
// pixels back.
Canvas finishBadgeMask(Canvas c) {
    // Keep only what lies inside the round badge.
    float s = static_cast<float>(c.width());
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            // The distance is taken at the pixel's centre, hence the + 0.5f. A pixel centred on
            // the rim has distance 0 and keeps half its alpha; half a pixel further in keeps all
            // of it, half a pixel further out none.
            float cov = std::clamp(0.5f - sdCircle(x + 0.5f, y + 0.5f, s / 2, s / 2, s / 2 - 1),
                                   0.0f, 1.0f);
            Rgba p = c.at(x, y);
            // Scales alpha alone and leaves the colour as it is. The coverage is clamped to 0..1,
            // so the product can't exceed the old alpha.
            p.a = static_cast<std::uint8_t>(p.a * cov);
            c.set(x, y, p);
        }
    }
    return c;
}

// ---- flags ----------------------------------------------------------

void flagVE(Canvas& c) {
    horizontalStripes(c, {rgb(255, 204, 0), rgb(0, 36, 125), rgb(207, 20, 43)});
    float w = c.width(), h = c.height();
    for (int i = 0; i < 8; ++i) {
        // Eight stars on an arc from 36 to 144 degrees. As y grows downwards, subtracting the sine
        // lifts the middle ones: the outer stars sit near 0.50 h and the inner ones near 0.42 h,
        // which keeps the arc within the blue stripe (h/3 to 2h/3).
        float a = kPi * (0.2f + 0.6f * i / 7.0f);
        c.fillStar(w / 2 - std::cos(a) * h * 0.28f, h * 0.62f - std::sin(a) * h * 0.2f, h * 0.045f,
                   kWhite);
    }
}

void flagBR(Canvas& c) {
    float w = c.width(), h = c.height();
    c.fill(rgb(0, 151, 57));
    c.fillPolygon({{w * 0.08f, h / 2}, {w / 2, h * 0.1f}, {w * 0.92f, h / 2}, {w / 2, h * 0.9f}},
                  rgb(254, 221, 0));
    // The disc hides the middle of the diamond, and the band's centre line ends just inside the
    // disc's radius of 0.24 h, so disc first, band second.
    c.fillCircle(w / 2, h / 2, h * 0.24f, rgb(0, 39, 118));
    c.line(w / 2 - h * 0.23f, h * 0.47f, w / 2 + h * 0.23f, h * 0.55f, h * 0.05f, kWhite);
}

void flagCL(Canvas& c) {
    float w = c.width(), h = c.height();
    // Red fills the whole flag first, then white takes the upper half and the blue square its left
    // corner. The square has side h/2, so the star at (h/4, h/4) is at its centre whatever the
    // flag's width.
    c.fill(rgb(213, 43, 30));
    c.fillRect(0, 0, w, h / 2, kWhite);
    c.fillRect(0, 0, h / 2, h / 2, rgb(0, 57, 166));
    c.fillStar(h / 4, h / 4, h * 0.14f, kWhite);
}

void flagCO(Canvas& c) {
    float w = c.width(), h = c.height();
    // The top stripe takes half the height and the other two a quarter each, so horizontalStripes
    // can't be used. The last one gets an extra pixel to reach the bottom edge despite rounding.
    c.fillRect(0, 0, w, h / 2, rgb(252, 209, 22));
    c.fillRect(0, h / 2, w, h / 4, rgb(0, 56, 147));
    c.fillRect(0, h * 0.75f, w, h / 4 + 1, rgb(206, 17, 38));
}

void flagCR(Canvas& c) {
    float h = c.height();
    Rgba blue = rgb(0, 43, 127), red = rgb(206, 17, 38);
    // The two red entries in the middle touch and read as one stripe of double height, giving
    // proportions 1:1:2:1:1.
    horizontalStripes(c, {blue, kWhite, red, red, kWhite, blue});
    (void)h;
}

void flagPA(Canvas& c) {
    float w = c.width(), h = c.height();
    Rgba blue = rgb(0, 82, 147), red = rgb(210, 16, 52);
    // The two white quarters are simply this fill left uncovered; each star sits at the centre of
    // its white quarter.
    c.fill(kWhite);
    c.fillRect(w / 2, 0, w / 2, h / 2, red);
    c.fillRect(0, h / 2, w / 2, h / 2, blue);
    c.fillStar(w / 4, h / 4, h * 0.13f, blue);
    c.fillStar(w * 0.75f, h * 0.75f, h * 0.13f, red);
}

void flagES(Canvas& c) {
    float w = c.width(), h = c.height();
    Rgba red = rgb(170, 21, 27), yellow = rgb(241, 191, 0);
    c.fill(red);
    // Red shows above and below as a quarter of the height each, with yellow taking the half
    // between.
    c.fillRect(0, h / 4, w, h / 2, yellow);
    c.fillRoundRect(w * 0.25f, h * 0.36f, h * 0.18f, h * 0.26f, h * 0.04f, red);
}

// Stripes with a triangle at the hoist holding a white star.
void flagTriangle(Canvas& c, const std::vector<Rgba>& stripes, Rgba triangle) {
    float w = c.width(), h = c.height();
    horizontalStripes(c, stripes);
    // The triangle's tip reaches 0.43 w, which puts its centroid at about 0.143 w; the star at
    // 0.14 w therefore looks centred. Both must be painted after the stripes.
    c.fillPolygon({{0, 0}, {w * 0.43f, h / 2}, {0, h}}, triangle);
    c.fillStar(w * 0.14f, h / 2, h * 0.13f, kWhite);
}

void flagDO(Canvas& c) {
    float w = c.width(), h = c.height();
    Rgba blue = rgb(0, 45, 98), red = rgb(206, 17, 38);
    c.fill(kWhite);
    // The white cross is what the four blocks leave uncovered. For a 150 x 100 flag the bar is 16,
    // so the blocks are 67 x 42 and the right-hand ones start at 83.
    float bar = h * 0.16f;
    float qw = (w - bar) / 2, qh = (h - bar) / 2;
    c.fillRect(0, 0, qw, qh, blue);
    c.fillRect(qw + bar, 0, qw, qh, red);
    c.fillRect(0, qh + bar, qw, qh, red);
    c.fillRect(qw + bar, qh + bar, qw, qh, blue);
    // The radius of 0.7 bar is more than half the bar, so the disc overlaps the inner corners of
    // the four blocks and has to come after them.
    c.fillCircle(w / 2, h / 2, bar * 0.7f, rgb(0, 107, 63));
}

void flagMX(Canvas& c) {
    float w = c.width(), h = c.height();
    verticalStripes(c, {rgb(0, 104, 71), kWhite, rgb(206, 17, 38)});
    c.fillEllipse(w / 2, h / 2, h * 0.14f, h * 0.16f, rgb(140, 90, 40));
    // Painted second, so the green overlaps the lower part of the brown ellipse.
    c.fillEllipse(w / 2, h * 0.62f, h * 0.16f, h * 0.05f, rgb(0, 104, 71));
}

void flagUS(Canvas& c) {
    float w = c.width(), h = c.height();
    Rgba red = rgb(178, 34, 52);
    std::vector<Rgba> stripes;
    // Even indices are red, so the thirteen stripes begin and end with red: seven red and six
    // white.
    for (int i = 0; i < 13; ++i) stripes.push_back(i % 2 == 0 ? red : kWhite);
    horizontalStripes(c, stripes);
    // The blue field is exactly seven stripes high, so its lower edge meets the boundary between a
    // red stripe and a white one.
    float cw = w * 0.4f, ch = h * 7 / 13.0f;
    c.fillRect(0, 0, cw, ch, rgb(60, 59, 110));
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 6; ++col)
            c.fillCircle(cw * (col + 0.5f) / 6, ch * (row + 0.5f) / 5, h * 0.018f + 0.4f, kWhite);
}

// The federation's flag: a domino on royal blue.
void flagFID(Canvas& c) {
    float w = c.width(), h = c.height();
    c.fill(rgb(25, 60, 160));
    // The tile is twice as high as wide. Its height of 0.72 h leaves 0.14 h above and below, which
    // is where y comes from.
    float tw = h * 0.36f, th = h * 0.72f, x = w / 2 - tw / 2, y = h * 0.14f;
    c.fillRoundRect(x, y, tw, th, tw * 0.15f, kIvory);
    c.line(x + tw * 0.15f, y + th / 2, x + tw * 0.85f, y + th / 2, h * 0.02f + 0.5f, kPip);
    // One pip in the upper half and two on a diagonal in the lower half, so the tile is a one-two.
    c.fillCircle(w / 2, y + th * 0.25f, tw * 0.1f, kPip);
    c.fillCircle(x + tw * 0.3f, y + th * 0.6f, tw * 0.08f, kPip);
    c.fillCircle(x + tw * 0.7f, y + th * 0.9f, tw * 0.08f, kPip);
}

// The international set: a white globe on light blue.
void flagUN(Canvas& c) {
    float w = c.width(), h = c.height();
    c.fill(rgb(0, 158, 219));
    // The extra half pixel keeps the thin globe lines visible when the flag is small.
    float r = h * 0.3f, lw = h * 0.035f + 0.5f;
    c.strokeCircle(w / 2, h / 2, r, lw, kWhite);
    c.strokeCircle(w / 2, h / 2, r * 0.55f, lw, kWhite);
    c.line(w / 2 - r, h / 2, w / 2 + r, h / 2, lw, kWhite);
    c.line(w / 2, h / 2 - r, w / 2, h / 2 + r, lw, kWhite);
}

// The player's own rule set: a gear.
void flagCUSTOM(Canvas& c) {
    float w = c.width(), h = c.height();
    c.fill(rgb(90, 90, 100));
    Rgba g = rgb(230, 230, 235);
    for (int i = 0; i < 8; ++i) {
        // Eight thick spokes, 45 degrees apart, reach 0.34 h from the centre. The disc of 0.25 h
        // then covers their inner parts, so just the ends stick out as teeth.
        float a = i * kPi / 4;
        c.line(w / 2, h / 2, w / 2 + std::cos(a) * h * 0.34f, h / 2 + std::sin(a) * h * 0.34f,
               h * 0.12f, g);
    }
    c.fillCircle(w / 2, h / 2, h * 0.25f, g);
    // The hole is painted in the background colour rather than cut out, so it must match the fill
    // above.
    c.fillCircle(w / 2, h / 2, h * 0.1f, rgb(90, 90, 100));
}

void flagUnknown(Canvas& c) {
    float w = c.width(), h = c.height();
    c.fill(rgb(160, 160, 165));
    Rgba q = rgb(245, 245, 245);
    float lw = h * 0.09f;
    // a question mark: an arc, a stem and a dot
    for (int i = 0; i <= 12; ++i) {
        // The arc is twelve short lines from angle pi to 2.5 pi. With y downwards it starts at the
        // left, goes over the top and down the right side, and ends at the bottom, at 0.36 h +
        // 0.16 h = 0.52 h, exactly where the stem begins.
        float a0 = kPi * (1.0f + i / 12.0f * 1.5f), a1 = kPi * (1.0f + (i + 1) / 12.0f * 1.5f);
        // The points i and i + 1 make one line, so twelve lines need i from 0 to 11 and the last
        // pass draws nothing.
        if (i == 12) break;
        float r = h * 0.16f;
        c.line(w / 2 + std::cos(a0) * r, h * 0.36f + std::sin(a0) * r, w / 2 + std::cos(a1) * r,
               h * 0.36f + std::sin(a1) * r, lw, q);
    }
    c.line(w / 2, h * 0.52f, w / 2, h * 0.64f, lw, q);
    c.fillCircle(w / 2, h * 0.79f, lw * 0.6f, q);
}

// The keys must agree with flagCodes, which supplies the paths. The "_unknown" entry has to stay,
// because drawFlag falls back on it and uses the result without a check.
const std::map<std::string, std::function<void(Canvas&)>>& flagPainters() {
    static const std::map<std::string, std::function<void(Canvas&)>> painters = {
        {"VE", flagVE},
        {"BR", flagBR},
        {"CL", flagCL},
        {"CO", flagCO},
        {"CR", flagCR},
        {"PA", flagPA},
        {"ES", flagES},
        {"CU",
         [](Canvas& c) {
             Rgba blue = rgb(0, 42, 143);
             flagTriangle(c, {blue, kWhite, blue, kWhite, blue}, rgb(207, 20, 43));
         }},
        {"DO", flagDO},
        {"MX", flagMX},
        {"PR",
         [](Canvas& c) {
             Rgba red = rgb(237, 0, 0);
             flagTriangle(c, {red, kWhite, red, kWhite, red}, rgb(0, 80, 240));
         }},
        {"US", flagUS},
        {"FID", flagFID},
        {"UN", flagUN},
        {"CUSTOM", flagCUSTOM},
        {"_unknown", flagUnknown},
    };
    return painters;
}

// ---- icons ----------------------------------------------------------

Canvas iconBase(int size, Rgba colour) {
    // The rounded square is inset by 2 pixels on each side, which leaves room for the border's
    // outer half and the soft edge, and the corners stay transparent. The size must therefore be
    // above 4.
    Canvas c(size, size, kClear);
    float s = static_cast<float>(size);
    c.fillShaded(
        [=](float px, float py) { return sdRoundRect(px, py, 2, 2, s - 4, s - 4, s * 0.22f); },
        [=](float, float py) { return mix(shade(colour, 1.2f), shade(colour, 0.78f), py / s); }, 0,
        0, s, s);
    // The border follows the same outline as the fill; if the inset or the corner radius changes
    // in one, it must change in the other.
    c.strokeRoundRect(2, 2, s - 4, s - 4, s * 0.22f, s * 0.03f, rgb(255, 255, 255, 120));
    return c;
}

void speaker(Canvas& c, Rgba colour) {
    float s = c.width();
    // A single outline for the box at the left and the cone flaring to the right, mirrored about
    // the middle height.
    c.fillPolygon({{s * 0.2f, s * 0.4f},
                   {s * 0.33f, s * 0.4f},
                   {s * 0.5f, s * 0.24f},
                   {s * 0.5f, s * 0.76f},
                   {s * 0.33f, s * 0.6f},
                   {s * 0.2f, s * 0.6f}},
                  colour);
}

void musicNote(Canvas& c, Rgba colour) {
    float s = c.width();
    c.fillEllipse(s * 0.36f, s * 0.68f, s * 0.1f, s * 0.08f, colour);
    c.fillEllipse(s * 0.66f, s * 0.62f, s * 0.1f, s * 0.08f, colour);
    // Each stem stands just inside the right end of its note head (0.36 + 0.1 = 0.46 against
    // 0.45), so the two join without a gap. The thick slanted line then ties the tops of the stems
    // together.
    c.line(s * 0.45f, s * 0.68f, s * 0.45f, s * 0.26f, s * 0.05f, colour);
    c.line(s * 0.75f, s * 0.62f, s * 0.75f, s * 0.2f, s * 0.05f, colour);
    c.line(s * 0.45f, s * 0.27f, s * 0.75f, s * 0.21f, s * 0.09f, colour);
}

void slash(Canvas& c, Rgba colour) {
    float s = c.width();
    c.line(s * 0.22f, s * 0.22f, s * 0.78f, s * 0.78f, s * 0.08f, colour);
}

void chevronDown(Canvas& c, Rgba colour) {
    float s = c.width();
    // The two strokes share the point (0.5, 0.63), which forms the tip.
    c.line(s * 0.25f, s * 0.38f, s * 0.5f, s * 0.63f, s * 0.1f, colour);
    c.line(s * 0.5f, s * 0.63f, s * 0.75f, s * 0.38f, s * 0.1f, colour);
}

Canvas led(int size, Rgba colour) {
    Canvas c(size, size, kClear);
    float s = static_cast<float>(size);
    c.fillCircle(s / 2, s / 2, s * 0.46f, shade(colour, 0.55f));
    c.fillShaded([=](float px, float py) { return sdCircle(px, py, s / 2, s / 2, s * 0.38f); },
                 [=](float px, float py) {
                     // The bright spot sits up and to the left of the centre, as if lit from
                     // there. d is 0 at that spot, giving a colour 60 percent white, and reaches
                     // 1, the plain colour, at 0.45 s from it.
                     float d = std::hypot(px - s * 0.42f, py - s * 0.4f) / (s * 0.45f);
                     return mix(mix(colour, kWhite, 0.6f), colour, d);
                 },
                 0, 0, s, s);
    return c;
}

Canvas lockIcon(int size, bool open) {
    Canvas c = iconBase(size, open ? rgb(60, 170, 90) : rgb(200, 70, 60));
    float s = static_cast<float>(size);
    Rgba w = kWhite;
    // Opening the lock raises the shackle by a tenth of the size. Its lower end goes from 0.6 s to
    // 0.5 s, which is still behind the body starting at 0.44 s, so the body must be painted after
    // it.
    float lift = open ? s * 0.1f : 0;
    c.strokeRoundRect(s * 0.33f, s * 0.2f - lift, s * 0.34f, s * 0.4f, s * 0.17f, s * 0.07f, w);
    c.fillRoundRect(s * 0.24f, s * 0.44f, s * 0.52f, s * 0.36f, s * 0.06f, w);
    // The keyhole repeats the background colour chosen at the top of the function, so that it
    // looks cut through; the two choices must stay equal.
    c.fillCircle(s * 0.5f, s * 0.6f, s * 0.05f, open ? rgb(60, 170, 90) : rgb(200, 70, 60));
    return c;
}

// A round award with a coloured ribbon, for the ranking rows.
Canvas ribbon(int size, Rgba medal, int place) {
    Canvas c(size, size, kClear);
    float s = static_cast<float>(size);
    Rgba band = place == 1   ? rgb(200, 30, 40)
                : place == 2 ? rgb(40, 90, 200)
                : place == 3 ? rgb(30, 150, 70)
                             : rgb(120, 120, 130);
    c.fillPolygon({{s * 0.3f, s * 0.05f},
                   {s * 0.45f, s * 0.05f},
                   {s * 0.55f, s * 0.5f},
                   {s * 0.4f, s * 0.5f}},
                  band);
    c.fillPolygon({{s * 0.55f, s * 0.05f},
                   {s * 0.7f, s * 0.05f},
                   {s * 0.6f, s * 0.5f},
                   {s * 0.45f, s * 0.5f}},
                  shade(band, 0.8f));
    // The medal is painted over the bands and hides their lower ends along with most of the place
    // where they cross. The darker outer disc is left visible as a rim.
    c.fillCircle(s * 0.5f, s * 0.62f, s * 0.3f, shade(medal, 0.75f));
    c.fillCircle(s * 0.5f, s * 0.62f, s * 0.24f, medal);
    // The place is shown as one to three pips. A place below 1 would also get one pip, though on
    // the grey band.
    int pips = std::clamp(place, 1, 3);
    if (place > 3) {
        c.fillStar(s * 0.5f, s * 0.63f, s * 0.15f, kWhite);
    } else {
        for (int i = 0; i < pips; ++i) {
            // Centres the row on the medal: three pips land at 0.37 s, 0.5 s and 0.63 s, two at
            // 0.435 s and 0.565 s.
            float x = s * 0.5f + (i - (pips - 1) / 2.0f) * s * 0.13f;
            c.fillCircle(x, s * 0.62f, s * 0.05f, kWhite);
        }
    }
    return c;
}

// The game-over panel's watermark (the panel shows it faint): stars for a win (three for a zapato),
// a falling arrow for a loss, a worn shoe for a zapato against.
Canvas watermark(const std::string& kind) {
    Canvas c(256, 128, kClear);
    Rgba gold = rgb(212, 175, 55), grey = rgb(200, 200, 210);
    // Coordinates here are plain pixels for the fixed 256 x 128 canvas. The last branch takes any
    // kind not named above it, so a new kind needs its own test before it.
    if (kind == "Win") {
        c.fillStar(128, 64, 56, gold);
    } else if (kind == "BigWin") {
        // The side stars lean outwards by 12 degrees and come first, so the larger middle star
        // overlaps them.
        c.fillStar(64, 72, 40, gold, -12);
        c.fillStar(128, 60, 58, gold);
        c.fillStar(192, 72, 40, gold, 12);
    } else if (kind == "Loose") {
        c.fillPolygon({{96, 20}, {160, 20}, {160, 70}, {190, 70}, {128, 118}, {66, 70}, {96, 70}},
                      grey);
    } else {
        Rgba brown = rgb(150, 95, 45);
        c.fillEllipse(118, 84, 84, 30, brown);
        c.fillRoundRect(40, 30, 70, 70, 18, brown);
        c.fillRect(34, 104, 170, 10, rgb(90, 55, 25));
    }
    return c;
}

// A soft ring, white so an image's colour tints it (the seats' halos).
Canvas halo(int size) {
    Canvas c(size, size, kClear);
    float s = static_cast<float>(size);
    // Both strokes share one radius. The narrow strong one forms the core and the wider faint one
    // spills over both its edges, which makes the ring look soft.
    c.strokeCircle(s / 2, s / 2, s * 0.42f, s * 0.1f, rgb(255, 255, 255, 230));
    c.strokeCircle(s / 2, s / 2, s * 0.42f, s * 0.18f, rgb(255, 255, 255, 70));
    return c;
}

Canvas arrow(int size, bool up) {
    Canvas c(size, size, kClear);
    float s = static_cast<float>(size);
    Rgba colour = up ? rgb(40, 200, 80) : rgb(230, 50, 50);
    if (up)
        c.fillPolygon({{s * 0.5f, s * 0.15f}, {s * 0.85f, s * 0.75f}, {s * 0.15f, s * 0.75f}},
                      colour);
    else
        c.fillPolygon({{s * 0.15f, s * 0.25f}, {s * 0.85f, s * 0.25f}, {s * 0.5f, s * 0.85f}},
                      colour);
    return c;
}

// A small picture of a table in play, for the lobby's table cards.
Canvas gameSample(int index) {
    const Rgba mats[] = {rgb(12, 150, 12), rgb(9, 104, 133), rgb(160, 40, 50), rgb(150, 100, 40)};
    // The index must not be negative, as the remainder would then be negative too and fall outside
    // the array. The flat fill remains visible in the corners that the rounded shading doesn't
    // reach.
    Canvas c(256, 160, mats[index % 4]);
    c.fillShaded([](float px, float py) { return sdRoundRect(px, py, 0, 0, 256, 160, 18); },
                 [&](float px, float py) {
                     // The distance is about 1 at a corner (hypot(128, 80) is 151), so the
                     // brightness falls from 1.15 in the centre to about 0.7 there.
                     float d = std::hypot(px - 128, py - 80) / 150;
                     return shade(mats[index % 4], 1.15f - 0.45f * d);
                 },
                 0, 0, 256, 160);
    // a short line of play through the middle
    for (int i = 0; i < 5; ++i) {
        // Tiles are 34 wide at a step of 38, which leaves a gap of 4: they start at 38, 76, 114,
        // 152 and 190.
        float x = 38 + i * 38.0f, y = 66;
        c.fillRoundRect(x + 2, y + 3, 34, 20, 4, rgb(0, 0, 0, 70));
        c.fillRoundRect(x, y, 34, 20, 4, kIvory);
        c.line(x + 17, y + 3, x + 17, y + 17, 1.2f, kPip);
        // Simple arithmetic varies the pips between samples and keeps them in 0..6; with index 1
        // and i 2 the tile shows 3 and 0. Nothing here matches the ends of neighbouring tiles.
        int a = (index + i) % 7, b = (index * 3 + i * 2) % 7;
        // Pip columns are 5.5 apart. The last one lies at x + 15.5 on the left half and x + 32.5
        // on the right, inside the dividing line at x + 17 and the tile's edge at x + 34.
        for (const auto& [col, row] : pipGrid(a))
            c.fillCircle(x + 3 + col * 5.5f + 1.5f, y + 4 + row * 5.5f + 1, 1.6f, kPip);
        for (const auto& [col, row] : pipGrid(b))
            c.fillCircle(x + 20 + col * 5.5f + 1.5f, y + 4 + row * 5.5f + 1, 1.6f, kPip);
    }
    return c;
}

// Builds the icon for a bare name, without its path. The mat colours are looked up first, then the
// fixed names; an unknown name gives an empty canvas of width 0, which drawPicture takes as no
// picture.
Canvas iconFor(const std::string& name, int size) {
    for (const auto& m : matColours()) {
        if (name == m.icon) {
            Canvas c = iconBase(size, rgb(245, 245, 245));
            float s = static_cast<float>(size);
            Rgba col = m.colour;
            // The table's alpha isn't always 255 (the red has 9), and with such a value the swatch
            // would hardly show on the button.
            col.a = 255;
            c.fillCircle(s / 2, s / 2, s * 0.3f, shade(col, 0.7f));
            c.fillCircle(s / 2, s / 2, s * 0.26f, col);
            return c;
        }
    }
    float s = static_cast<float>(size);
    if (name == "SoundOn" || name == "SoundOff") {
        Canvas c = iconBase(size, rgb(40, 130, 220));
        speaker(c, kWhite);
        if (name == "SoundOn") {
            // two sound waves, the arcs right of the speaker
            for (float r : {0.14f, 0.26f}) {
                c.fillShape(
                    [=](float px, float py) {
                        // The absolute distance to a circle, less half the thickness, turns it
                        // into a ring 0.05 s thick. Taking the maximum with s * 0.56f - px keeps
                        // just the part right of 0.56 s. With s = 100 and radius 14, the point
                        // (64, 50) gives max(-2.5, -8), so it is painted.
                        float ring =
                            std::abs(sdCircle(px, py, s * 0.5f, s * 0.5f, s * r)) - s * 0.025f;
                        return std::max(ring, s * 0.56f - px);
                    },
                    kWhite, 0, 0, s, s);
            }
        } else {
            c.line(s * 0.58f, s * 0.38f, s * 0.78f, s * 0.62f, s * 0.06f, kWhite);
            c.line(s * 0.78f, s * 0.38f, s * 0.58f, s * 0.62f, s * 0.06f, kWhite);
        }
        return c;
    }
    if (name == "MusicOn" || name == "MusicOff") {
        Canvas c = iconBase(size, rgb(150, 70, 200));
        musicNote(c, kWhite);
        if (name == "MusicOff") slash(c, rgb(255, 80, 80));
        return c;
    }
    if (name == "chevron-down-white" || name == "chevron-down-grey") {
        Canvas c(size, size, kClear);
        chevronDown(c, name == "chevron-down-white" ? kWhite : rgb(128, 128, 128));
        return c;
    }
    if (name == "online") return led(size, rgb(40, 220, 60));
    if (name == "offline") return led(size, rgb(220, 40, 40));
    if (name == "warning") return led(size, rgb(250, 180, 20));
    if (name == "Play") {
        // The game button's face: its label and the seat's picture lie on
        // it, so the arrow keeps to the right edge.
        Canvas c = iconBase(size, rgb(30, 170, 70));
        c.fillPolygon({{s * 0.8f, s * 0.38f}, {s * 0.92f, s * 0.5f}, {s * 0.8f, s * 0.62f}},
                      rgb(255, 255, 255, 200));
        return c;
    }
    if (name == "ArrowLeft" || name == "ArrowRight" || name == "ArrowUp" || name == "ArrowDown") {
        // The end buttons: a white arrowhead at the side of the end it takes;
        // the other half holds the end's number of pips (a text).
        Canvas c = iconBase(size, rgb(30, 100, 200));
        const float turn = name == "ArrowLeft"    ? 0.0f
                           : name == "ArrowDown"  ? 90.0f
                           : name == "ArrowRight" ? 180.0f
                                                  : 270.0f;
        // The arrowhead is defined once, pointing left, and turned into place. For ArrowDown the
        // sine is 1 and the cosine 0, so the tip (0.1, 0.5) moves to (0.5, 0.9), at the bottom
        // since y grows downwards.
        const float a = turn * 3.14159265f / 180.0f, ca = std::cos(a), sa = std::sin(a);
        auto at = [&](float x, float y) {  // turned about the middle, y down
            float dx = x - 0.5f, dy = y - 0.5f;
            return Point{s * (0.5f + dx * ca + dy * sa), s * (0.5f - dx * sa + dy * ca)};
        };
        c.fillPolygon({at(0.1f, 0.5f), at(0.44f, 0.2f), at(0.44f, 0.8f)}, kWhite);
        return c;
    }
    if (name == "Invite") {
        // A player's head and shoulders with a plus beside them.
        Canvas c = iconBase(size, rgb(235, 140, 30));
        c.fillCircle(s * 0.4f, s * 0.34f, s * 0.13f, kWhite);
        c.fillCircle(s * 0.4f, s * 0.72f, s * 0.2f, kWhite);
        c.line(s * 0.74f, s * 0.3f, s * 0.74f, s * 0.54f, s * 0.07f, kWhite);
        c.line(s * 0.62f, s * 0.42f, s * 0.86f, s * 0.42f, s * 0.07f, kWhite);
        return c;
    }
    if (name == "Lock-Unlock-Icon-PNG-Graphic-Cave1") return lockIcon(size, true);
    if (name == "Lock-Icon-PNG-Graphic-Cave") return lockIcon(size, false);
    return Canvas();
}

// The names that picturePaths offers under ColorfulButtons/. Each must be one that iconFor
// recognises, or a listed path would yield no picture; the mat icons come from the same table in
// both places.
const std::vector<std::string>& iconNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& m : matColours()) n.push_back(m.icon);
        for (const char* x :
             {"SoundOn", "SoundOff", "MusicOn", "MusicOff", "chevron-down-white",
              "chevron-down-grey", "online", "offline", "warning", "Play", "ArrowLeft",
              "ArrowRight", "ArrowUp", "ArrowDown", "Lock-Unlock-Icon-PNG-Graphic-Cave1",
              "Lock-Icon-PNG-Graphic-Cave", "Invite"})
            n.push_back(x);
        return n;
    }();
    return names;
}

// Pads with a zero, so 7 becomes "07". drawPicture accepts exactly two digits in avatar paths, so
// the two must agree on the width.
std::string twoDigits(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", i);
    return buf;
}

// Shared by picturePaths and drawPicture. The path is read as a single digit, so a count above 10
// would need a different parser.
constexpr int kGameSamples = 4;

}  // namespace

// The second value is the icon's name in the path, which needn't resemble the first (Mustard uses
// YellowColor). iconFor takes the first match, so these names must be unique.
const std::vector<MatColour>& matColours() {
    static const std::vector<MatColour> colours = {
        {"Green", "GreenColor", rgb(12, 190, 12, 255)},
        {"Blue", "BlueColor", rgb(9, 104, 133, 255)},
        {"Red", "RedColor", rgb(247, 11, 32, 9)},
        {"Purple", "PurpleColor", rgb(192, 123, 132, 255)},
        {"Pink", "PinkColor", rgb(255, 223, 255, 255)},
        {"Mustard", "YellowColor", rgb(103, 228, 232, 255)},
        {"Orange", "OrangeColor", rgb(255, 180, 18, 255)},
    };
    return colours;
}

// Lists the same codes as the keys of flagPainters, in an order of its own. A code added here
// without a painter would give a path that drawPicture answers with nullopt.
const std::vector<std::string>& flagCodes() {
    static const std::vector<std::string> codes = {"VE",  "BR", "CL",     "CO",      "CR", "PA",
                                                   "ES",  "CU", "DO",     "MX",      "PR", "US",
                                                   "FID", "UN", "CUSTOM", "_unknown"};
    return codes;
}

Canvas drawPipFace(int pips, int size) {
    Canvas c(size, size, kIvory);
    float s = static_cast<float>(size);
    // a faint bevel so the face reads as a carved surface
    c.strokeRoundRect(1, 1, s - 2, s - 2, s * 0.08f, s * 0.025f, rgb(215, 208, 188));
    // The middle of the 3 x 3 grid is the face's centre and the others lie one step away: for size
    // 100 the pips are centred at 23, 50 and 77.
    float step = s * 0.27f, origin = s * 0.5f - step;
    float r = s * 0.085f;
    for (const auto& [col, row] : pipGrid(pips)) {
        float cx = origin + col * step, cy = origin + row * step;
        // The white disc sits slightly lower than the dark one that covers it, leaving a thin
        // light edge below. With the small grey spot at the upper left, the pip looks sunken.
        c.fillCircle(cx, cy + s * 0.01f, r, rgb(255, 255, 255));
        c.fillCircle(cx, cy, r, kPip);
        c.fillCircle(cx - r * 0.3f, cy - r * 0.3f, r * 0.25f, rgb(80, 80, 90));
    }
    return c;
}

Canvas drawAvatar(int index, int size) {
    // Wraps any index into 0..19, negative ones included: -1 % 20 is -1, and adding 20 gives 19.
    // The array lookups below depend on this.
    index = ((index % 20) + 20) % 20;
    Canvas c = roundBadge(size, hsv(index * 137.5f, 0.55f, 0.85f));
    const Rgba skins[] = {rgb(255, 220, 185), rgb(234, 192, 150), rgb(198, 140, 95),
                          rgb(141, 85, 50), rgb(95, 58, 35)};
    const Rgba hairs[] = {rgb(30, 25, 20), rgb(90, 55, 30), rgb(200, 160, 70), rgb(150, 50, 30),
                          rgb(120, 120, 125)};
    // Skin repeats every five avatars, so half the index is added to shift the hair: avatars 0 and
    // 5 share a skin but use hair 0 and 2. Avatars 0 and 10 agree in both and differ by their
    // background and shirt hues.
    drawFigure(c, skins[index % 5], hairs[(index / 2 + index) % 5],
               hsv(index * 71.0f + 180, 0.6f, 0.7f));
    return finishBadgeMask(std::move(c));
}

Canvas drawLocalAvatar(int size) {
    Canvas c = roundBadge(size, rgb(212, 175, 55));
    drawFigure(c, rgb(240, 200, 160), rgb(60, 40, 25), rgb(30, 90, 190));
    float s = static_cast<float>(size);
    c.strokeCircle(s / 2, s / 2, s / 2 - s * 0.04f, s * 0.04f, rgb(255, 240, 180));
    return finishBadgeMask(std::move(c));
}

// Any seat other than "eP" and "nP" gets the green face; drawPicture lets through just those two
// and "wP".
Canvas drawSeatAvatar(const std::string& seat, int size) {
    // The computer seats: a robot face in the seat's own colour.
    Rgba colour = seat == "eP"   ? rgb(220, 80, 60)
                  : seat == "nP" ? rgb(60, 120, 220)
                                 : rgb(120, 190, 60);
    Canvas c = roundBadge(size, colour);
    float s = static_cast<float>(size);
    Rgba metal = rgb(220, 225, 235);
    c.line(s * 0.5f, s * 0.22f, s * 0.5f, s * 0.3f, s * 0.03f, metal);
    c.fillCircle(s * 0.5f, s * 0.2f, s * 0.04f, rgb(255, 60, 60));
    c.fillRoundRect(s * 0.28f, s * 0.3f, s * 0.44f, s * 0.36f, s * 0.08f, metal);
    c.fillCircle(s * 0.4f, s * 0.45f, s * 0.055f, rgb(40, 200, 255));
    c.fillCircle(s * 0.6f, s * 0.45f, s * 0.055f, rgb(40, 200, 255));
    c.fillRoundRect(s * 0.38f, s * 0.56f, s * 0.24f, s * 0.05f, s * 0.02f, rgb(80, 80, 90));
    // The body runs beyond the round badge, and finishBadgeMask trims it.
    c.fillEllipse(s * 0.5f, s * 0.95f, s * 0.34f, s * 0.24f, shade(metal, 0.8f));
    return finishBadgeMask(std::move(c));
}

Canvas drawFlag(const std::string& code, int width, int height) {
    Canvas c(width, height, kWhite);
    auto it = flagPainters().find(code);
    // Callers always get a picture, since an unknown code turns into the question mark flag.
    // drawPicture checks the code beforehand, so there an unknown one ends as nullopt instead.
    if (it == flagPainters().end()) it = flagPainters().find("_unknown");
    it->second(c);
    return c;
}

Canvas drawLogo(int width, int height) {
    Canvas c(width, height, kClear);
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // two crossed tiles, the double-six standing over the six-five
    auto tile = [&](float cx, float cy, float tw, float th, int top, int bottom, Rgba edge) {
        // Callers give the tile's centre, while the drawing calls want its top left corner. The
        // shadow is painted first, then the coloured edge, then the ivory face inset so that the
        // edge shows around it.
        float x = cx - tw / 2, y = cy - th / 2;
        c.fillRoundRect(x + tw * 0.05f, y + th * 0.04f, tw, th, tw * 0.14f, rgb(0, 0, 0, 90));
        c.fillRoundRect(x, y, tw, th, tw * 0.14f, edge);
        c.fillRoundRect(x + tw * 0.05f, y + tw * 0.05f, tw * 0.9f, th - tw * 0.1f, tw * 0.1f,
                        kIvory);
        c.line(x + tw * 0.15f, cy, x + tw * 0.85f, cy, th * 0.015f + 1, kPip);
        // Each half is drawn as a square face of 64 pixels and scaled into its box. For a 100 x
        // 200 tile the boxes are 80 x 85, with 10 pixels free at the outer end and 5 on each side
        // of the dividing line.
        Canvas half = drawPipFace(top, 64), low = drawPipFace(bottom, 64);
        c.draw(half, x + tw * 0.1f, y + tw * 0.1f, tw * 0.8f, th / 2 - tw * 0.15f);
        c.draw(low, x + tw * 0.1f, cy + tw * 0.05f, tw * 0.8f, th / 2 - tw * 0.15f);
    };
    c.fillEllipse(w / 2, h * 0.55f, w * 0.46f, h * 0.4f, rgb(12, 120, 40));
    c.strokeCircle(w / 2, h * 0.55f, 0, 0, kClear);
    // The six-five goes first, because the double-six overlaps it and has to be on top.
    tile(w * 0.42f, h * 0.52f, h * 0.34f, h * 0.68f, 6, 5, rgb(180, 150, 60));
    tile(w * 0.58f, h * 0.48f, h * 0.34f, h * 0.68f, 6, 6, rgb(212, 175, 55));
    return c;
}

// The list is built once, on the first call. Each entry is meant to be passed to drawPicture
// unchanged, so spelling and letter case must match the tests there exactly.
const std::vector<std::string>& picturePaths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> p;
        for (int i = 0; i <= 6; ++i) p.push_back("Images/Die" + std::to_string(i));
        for (int i = 0; i < 20; ++i) p.push_back("Images/Avatars/genericP/genericP" + twoDigits(i));
        p.push_back("Images/Avatars/genericlocalP");
        for (const char* seat : {"eP", "nP", "wP"})
            p.push_back(std::string("Images/Avatars/generic") + seat);
        for (const auto& code : flagCodes()) p.push_back("Images/fl/" + code);
        // The rule drop-down asks for its flags with this spelling.
        for (const char* key : {"FID", "MX", "VE", "CO", "UN", "CUSTOM"})
            p.push_back(std::string("IMages/fl/") + key);
        for (const auto& icon : iconNames()) p.push_back("ColorfulButtons/" + icon);
        for (const char* r : {"ribbon1st", "ribbon2nd", "ribbon3th", "ribbonNth", "UpArrow",
                              "DownArrow", "Win", "BigWin", "Loose", "Mierda", "halo"})
            p.push_back(std::string("Images/UI/Panels/") + r);
        for (int i = 0; i < kGameSamples; ++i)
            p.push_back("Images/gameSamples/sample" + std::to_string(i));
        p.push_back("Images/logo/logo");
        p.push_back("Images/logo/corvaLixURLAndroid");
        return p;
    }();
    return paths;
}

std::optional<Canvas> drawPicture(const std::string& path) {
    // Gives the part of the path after the prefix, or nullopt if the path doesn't start with it. A
    // path equal to the prefix gives an empty string, which still counts as a match, so the
    // callers test the content too.
    auto after = [&](const std::string& prefix) -> std::optional<std::string> {
        if (path.rfind(prefix, 0) == 0) return path.substr(prefix.size());
        return std::nullopt;
    };
    // Requires exactly one digit from 0 to 6; "Images/Die7" or "Images/Die12" passes through the
    // later tests and ends as nullopt.
    if (auto d = after("Images/Die"); d && d->size() == 1 && (*d)[0] >= '0' && (*d)[0] <= '6')
        return drawPipFace((*d)[0] - '0');
    if (auto a = after("Images/Avatars/genericP/genericP"); a && a->size() == 2) {
        // atoi stops at the first character that isn't a digit, so "1x" would read as 1; the
        // isdigit tests reject that. Their cast is needed because isdigit must not be given a
        // negative char.
        int n = std::atoi(a->c_str());
        if (n >= 0 && n < 20 && std::isdigit(static_cast<unsigned char>((*a)[0])) &&
            std::isdigit(static_cast<unsigned char>((*a)[1])))
            return drawAvatar(n);
    }
    if (path == "Images/Avatars/genericlocalP") return drawLocalAvatar();
    if (auto s = after("Images/Avatars/generic"); s && (*s == "eP" || *s == "nP" || *s == "wP"))
        return drawSeatAvatar(*s);
    // Both spellings accept any code that has a painter, though picturePaths lists just six under
    // the second.
    for (const char* prefix : {"Images/fl/", "IMages/fl/"}) {
        if (auto f = after(prefix); f && flagPainters().count(*f)) return drawFlag(*f);
    }
    if (auto i = after("ColorfulButtons/")) {
        Canvas c = iconFor(*i, 96);
        // Width 0 is how iconFor reports an unknown name, so the search goes on and ends in
        // nullopt.
        if (c.width() > 0) return c;
    }
    if (auto p = after("Images/UI/Panels/")) {
        if (*p == "ribbon1st") return ribbon(96, rgb(230, 190, 50), 1);
        if (*p == "ribbon2nd") return ribbon(96, rgb(200, 200, 210), 2);
        if (*p == "ribbon3th") return ribbon(96, rgb(205, 127, 50), 3);
        // Place 4 stands for any place after the third, which ribbon draws with a grey band and a
        // star.
        if (*p == "ribbonNth") return ribbon(96, rgb(100, 140, 200), 4);
        if (*p == "UpArrow") return arrow(64, true);
        if (*p == "DownArrow") return arrow(64, false);
        if (*p == "Win" || *p == "BigWin" || *p == "Loose" || *p == "Mierda") return watermark(*p);
        if (*p == "halo") return halo(96);
    }
    if (auto g = after("Images/gameSamples/sample");
        g && g->size() == 1 && std::isdigit(static_cast<unsigned char>((*g)[0]))) {
        int n = (*g)[0] - '0';
        // Digits from 4 to 9 pass the test above but have no sample, and fall through to nullopt.
        if (n < kGameSamples) return gameSample(n);
    }
    if (path == "Images/logo/logo") return drawLogo();
    if (path == "Images/logo/corvaLixURLAndroid") {
        // The banner blended into shared screenshots: the logo on a dark strip.
        Canvas c(512, 128, rgb(10, 40, 20, 200));
        // The logo is drawn at the size it is pasted, so it isn't rescaled, and x = 128 centres
        // its 256 pixels in the 512 wide strip.
        c.draw(drawLogo(256, 128), 128, 0, 256, 128);
        return c;
    }
    return std::nullopt;
}

}  // namespace domino::art
