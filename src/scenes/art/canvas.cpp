/*
 * Draws antialiased shapes and scaled pictures into an array of 8-bit RGBA pixels, stored row by
 * row. Each shape is a signed distance function, negative inside and positive outside, plus a box
 * that bounds it. The shape methods pass both to fillShape() and on to fillShaded(), which turns
 * the distance at a pixel's centre into coverage and blends the colour in. draw() bypasses the
 * distances and samples another canvas instead. Writes outside the canvas are ignored, so shapes
 * may overhang its edges.
 */
#include "scenes/art/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace domino::art {

namespace {
// Rounds before clamping: 254.6 becomes 255 and -3 becomes 0.
std::uint8_t clampByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}
// Makes an edge ramp one pixel wide: distance -0.5 is fully covered, 0 is half covered and 0.5 is
// not covered.
float coverageOf(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}
}  // namespace

// Alpha is mixed like a colour channel, without weighting the colours by it: halfway from opaque
// red to transparent black is (128, 0, 0, 128).
Rgba mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](std::uint8_t x, std::uint8_t y) { return clampByte(x + (y - x) * t); };
    return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// A factor above 1 brightens until a channel saturates: 200 times 1.5 stays at 255. Alpha is kept.
Rgba shade(Rgba c, float factor) {
    return Rgba{clampByte(c.r * factor), clampByte(c.g * factor), clampByte(c.b * factor), c.a};
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // The cast comes first so that the product is computed in size_t and cannot overflow int.
    pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    this->fill(fill);
}

Rgba Canvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return rgb(0, 0, 0, 0);
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

void Canvas::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Canvas::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float srcA = (c.a / 255.0f) * std::clamp(coverage, 0.0f, 1.0f);
    // Besides saving work, this keeps outA above zero for the division below.
    if (srcA <= 0) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    float dstA = p[3] / 255.0f;
    // Source-over with colours not premultiplied. White at half coverage over opaque black gives
    // grey 128 with alpha 255; over a transparent pixel it stays white 255 with alpha 128, so
    // edges pick up no dark fringe.
    float outA = srcA + dstA * (1 - srcA);
    auto channel = [&](std::uint8_t s, std::uint8_t d) {
        return clampByte((s * srcA + d * dstA * (1 - srcA)) / outA);
    };
    p[0] = channel(c.r, p[0]);
    p[1] = channel(c.g, p[1]);
    p[2] = channel(c.b, p[2]);
    p[3] = clampByte(outA * 255);
}

void Canvas::fillShaded(const std::function<float(float, float)>& sdf,
                        const std::function<Rgba(float, float)>& colour, float x0, float y0,
                        float x1, float y1) {
    // The box grows by a pixel because the edge ramp reaches half a pixel past the shape. Whatever
    // a distance function covers beyond the box is cut off, so callers must pass bounds that hold
    // the whole shape.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)) + 1);
    int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y) {
        for (int x = ix0; x < ix1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float cov = coverageOf(sdf(px, py));
            if (cov > 0) blend(x, y, colour(px, py), cov);
        }
    }
}

void Canvas::fillShape(const std::function<float(float, float)>& sdf, Rgba c, float x0, float y0,
                       float x1, float y1) {
    fillShaded(
        sdf, [c](float, float) { return c; }, x0, y0, x1, y1);
}

// Overwrites colour and alpha through set(), so a transparent fill clears the canvas where
// blending would change nothing.
void Canvas::fill(Rgba c) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) set(x, y, c);
}

void Canvas::fillRect(float x, float y, float w, float h, Rgba c) {
    // Fractional edges come out soft: a rectangle starting at x = 0.5 covers half of pixel column
    // 0.
    fillRoundRect(x, y, w, h, 0, c);
}

void Canvas::fillRoundRect(float x, float y, float w, float h, float radius, Rgba c) {
    fillShape([=](float px, float py) { return sdRoundRect(px, py, x, y, w, h, radius); }, c, x, y,
              x + w, y + h);
}

void Canvas::strokeRoundRect(float x, float y, float w, float h, float radius, float width,
                             Rgba c) {
    fillShape(
        [=](float px, float py) {
            // The absolute distance turns the outline into a band with half the width on either
            // side: width 4 reaches 2 pixels inwards and 2 outwards.
            return std::abs(sdRoundRect(px, py, x, y, w, h, radius)) - width / 2;
        },
        c, x - width, y - width, x + w + width, y + h + width);
}

void Canvas::fillCircle(float cx, float cy, float r, Rgba c) {
    fillShape([=](float px, float py) { return sdCircle(px, py, cx, cy, r); }, c, cx - r, cy - r,
              cx + r, cy + r);
}

void Canvas::strokeCircle(float cx, float cy, float r, float width, Rgba c) {
    float outer = r + width;
    fillShape([=](float px, float py) { return std::abs(sdCircle(px, py, cx, cy, r)) - width / 2; },
              c, cx - outer, cy - outer, cx + outer, cy + outer);
}

void Canvas::fillEllipse(float cx, float cy, float rx, float ry, Rgba c) {
    // Distance approximated by scaling the unit circle's distance by the
    // smaller radius: exact enough for edges one pixel wide.
    float m = std::min(rx, ry);
    // Both radii must be above zero, since the offsets are divided by them.
    fillShape(
        [=](float px, float py) {
            float dx = (px - cx) / rx, dy = (py - cy) / ry;
            return (std::sqrt(dx * dx + dy * dy) - 1) * m;
        },
        c, cx - rx, cy - ry, cx + rx, cy + ry);
}

void Canvas::line(float x0, float y0, float x1, float y1, float width, Rgba c) {
    float h = width / 2;
    // Distance to a segment gives round ends; equal end points draw a dot of diameter width.
    fillShape([=](float px, float py) { return sdSegment(px, py, x0, y0, x1, y1) - h; }, c,
              std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h,
              std::max(y0, y1) + h);
}

void Canvas::fillPolygon(const std::vector<Point>& points, Rgba c) {
    if (points.size() < 3) return;
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    fillShape([&points](float px, float py) { return sdPolygon(px, py, points); }, c, x0, y0, x1,
              y1);
}

void Canvas::fillStar(float cx, float cy, float outer, Rgba c, float rotationDegrees) {
    std::vector<Point> pts;
    float inner = outer * 0.382f;
    for (int i = 0; i < 10; ++i) {
        float r = (i % 2 == 0) ? outer : inner;
        // Ten corners 36 degrees apart alternate between the outer and inner radius. The -90 puts
        // the first tip towards smaller y when the rotation is zero.
        float a = (rotationDegrees - 90 + i * 36) * std::numbers::pi_v<float> / 180;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    fillPolygon(pts, c);
}

void Canvas::draw(const Canvas& src, float x, float y, float w, float h) {
    // An empty source would also give the clamps below an upper bound of -1, under their lower
    // one.
    if (src.width_ == 0 || src.height_ == 0 || w <= 0 || h <= 0) return;
    int ix0 = std::max(0, static_cast<int>(std::floor(x)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y)));
    int ix1 = std::min(width_, static_cast<int>(std::ceil(x + w)));
    int iy1 = std::min(height_, static_cast<int>(std::ceil(y + h)));
    for (int py = iy0; py < iy1; ++py) {
        for (int px = ix0; px < ix1; ++px) {
            // Maps the target pixel's centre to source coordinates, where whole numbers are pixel
            // centres. Stretching 2 columns to 4 from x = 0, px = 1 gives u = 0.25: three quarters
            // of column 0 and one quarter of column 1.
            float u = (px + 0.5f - x) / w * src.width_ - 0.5f;
            float v = (py + 0.5f - y) / h * src.height_ - 0.5f;
            // Floor, not truncation, keeps the fractions between 0 and 1: u = -0.25 gives u0 = -1
            // and fu = 0.75, and sample() clamps the column to 0.
            int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
            float fu = u - u0, fv = v - v0;
            auto sample = [&](int sx, int sy) {
                return src.at(std::clamp(sx, 0, src.width_ - 1),
                              std::clamp(sy, 0, src.height_ - 1));
            };
            Rgba top = mix(sample(u0, v0), sample(u0 + 1, v0), fu);
            Rgba bottom = mix(sample(u0, v0 + 1), sample(u0 + 1, v0 + 1), fu);
            blend(px, py, mix(top, bottom, fv), 1.0f);
        }
    }
}

float sdCircle(float px, float py, float cx, float cy, float r) {
    return std::hypot(px - cx, py - cy) - r;
}

float sdRoundRect(float px, float py, float x, float y, float w, float h, float radius) {
    // A radius beyond half the shorter side is cut to it, which gives a pill shape.
    radius = std::clamp(radius, 0.0f, std::min(w, h) / 2);
    float cx = x + w / 2, cy = y + h / 2;
    // Measures from the box shrunk by the radius. For a 10 by 10 box at the origin with radius 2,
    // point (10, 5) has qx = 2 and qy = -3, so the result is 2 + 0 - 2 = 0, on the edge.
    float qx = std::abs(px - cx) - (w / 2 - radius);
    float qy = std::abs(py - cy) - (h / 2 - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    float inside = std::min(std::max(qx, qy), 0.0f);
    return outside + inside - radius;
}

float sdSegment(float px, float py, float x0, float y0, float x1, float y1) {
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    // Clamping makes the nearest point an end when the projection falls past it; a zero-length
    // segment uses its start and avoids dividing by zero.
    float t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f) : 0;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

float sdPolygon(float px, float py, const std::vector<Point>& pts) {
    float d = 1e30f;
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is included without repeating
    // the first point.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Point& a = pts[i];
        const Point& b = pts[j];
        d = std::min(d, sdSegment(px, py, a.x, a.y, b.x, b.y));
        // Even-odd test along a ray towards larger x. Comparing the two ends this way counts a
        // shared corner once and skips horizontal edges, so b.y - a.y is not zero in the division.
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside ? -d : d;
}

}  // namespace domino::art
