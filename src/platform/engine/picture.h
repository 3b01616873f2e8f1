#pragma once
// Pictures: RGBA images the game draws itself (pips, flags, avatars) or
// decodes, registered as resources by path ("Images/Die3").
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/image.h"

namespace domino::engine {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
    static Rgba8 from(Color c);
    Color toColor() const { return Color::rgba8(r, g, b, a); }
};

class Picture {
  public:
    Picture() = default;
    // A picture of the given size filled with `fill` (negative sizes: empty).
    Picture(int width, int height, Rgba8 fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    // Row 0 is the top row. Reads outside give a transparent pixel; writes
    // outside are ignored.
    Rgba8 pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba8 c);
    void fill(Rgba8 c);
    void fillRect(int x, int y, int w, int h, Rgba8 c);
    void fillCircle(float cx, float cy, float radius, Rgba8 c);
    // Copies `src` with its top-left corner at (x, y), blending by alpha.
    void blit(const Picture& src, int x, int y);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

    // The same pixels as the decoders' and web client's domino::Image.
    static Picture fromImage(const domino::Image& image);
    domino::Image toImage() const;

    // PNG / JPEG in memory; an empty picture when the data is not an image.
    static Picture decode(const std::vector<std::uint8_t>& encoded);
    std::vector<std::uint8_t> encodePng() const;
    // quality 1..100.
    std::vector<std::uint8_t> encodeJpeg(int quality = 90) const;

  private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> bytes_;  // RGBA, row-major, top row first
};

using PicturePtr = std::shared_ptr<const Picture>;

// A picture as an interface image or a piece face shows it, with the path it
// was loaded from ("" for one made in code).
struct Sprite {
    std::string path;
    PicturePtr picture;
    bool valid() const { return static_cast<bool>(picture); }
};

}  // namespace domino::engine
