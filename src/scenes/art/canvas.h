#pragma once
// A small RGBA drawing surface for the pictures the game draws at start-up
// (pip faces, flags, avatars, icons). Shapes are drawn with anti-aliased
// edges: each shape gives a signed distance (negative inside) and a pixel is
// covered by how far inside it lies, so edges stay smooth at any size.
#include <cstdint>
#include <functional>
#include <vector>

namespace domino::art {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

constexpr Rgba rgb(int r, int g, int b, int a = 255) {
    return Rgba{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}

// Mixes two colours: t = 0 gives a, t = 1 gives b.
Rgba mix(Rgba a, Rgba b, float t);
// Scales the colour's brightness (alpha kept).
Rgba shade(Rgba c, float factor);

struct Point {
    float x = 0, y = 0;
};

class Canvas {
  public:
    Canvas() = default;
    Canvas(int width, int height, Rgba fill = rgb(0, 0, 0, 0));

    int width() const { return width_; }
    int height() const { return height_; }
    // Rows top to bottom, four bytes (r, g, b, a) per pixel.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    Rgba at(int x, int y) const;
    void set(int x, int y, Rgba c);

    // Blends c over the pixel with the given coverage (0..1).
    void blend(int x, int y, Rgba c, float coverage);

    // Fills the shape whose signed distance (in pixels, negative inside) is
    // sdf(x, y); only the box [x0, x1) x [y0, y1) is visited.
    void fillShape(const std::function<float(float, float)>& sdf, Rgba c, float x0, float y0,
                   float x1, float y1);
    // Same, the colour chosen per pixel.
    void fillShaded(const std::function<float(float, float)>& sdf,
                    const std::function<Rgba(float, float)>& colour, float x0, float y0, float x1,
                    float y1);

    void fill(Rgba c);
    void fillRect(float x, float y, float w, float h, Rgba c);
    void fillRoundRect(float x, float y, float w, float h, float radius, Rgba c);
    void strokeRoundRect(float x, float y, float w, float h, float radius, float width, Rgba c);
    void fillCircle(float cx, float cy, float r, Rgba c);
    void strokeCircle(float cx, float cy, float r, float width, Rgba c);
    void fillEllipse(float cx, float cy, float rx, float ry, Rgba c);
    void line(float x0, float y0, float x1, float y1, float width, Rgba c);
    // Any simple polygon (even-odd rule), edges anti-aliased.
    void fillPolygon(const std::vector<Point>& points, Rgba c);
    // A five-pointed star, point up.
    void fillStar(float cx, float cy, float outer, Rgba c, float rotationDegrees = 0);
    // Copies another canvas scaled into the box (bilinear, alpha blended).
    void draw(const Canvas& src, float x, float y, float w, float h);

  private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// Signed distances used by the shapes above (negative inside).
float sdCircle(float px, float py, float cx, float cy, float r);
float sdRoundRect(float px, float py, float x, float y, float w, float h, float radius);
float sdSegment(float px, float py, float x0, float y0, float x1, float y1);
float sdPolygon(float px, float py, const std::vector<Point>& points);

}  // namespace domino::art
