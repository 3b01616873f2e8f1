/*
 * Draws, blends and converts RGBA pictures held as one tightly packed byte vector. Drawing clips
 * to the picture's edges and ends in setPixel, while fill writes straight through the bytes.
 * Decoding and encoding go through the stb libraries, with four channels per pixel throughout. The
 * pixel accessors check coordinates against the width and height, not the vector's length, so
 * these three must stay in step.
 */
#include "platform/engine/picture.h"

#include <algorithm>
#include <cmath>

#include <stb_image.h>
#include <stb_image_write.h>

namespace domino::engine {

Rgba8 Rgba8::from(Color c) {
    // Clamping comes before scaling so that the cast to a byte cannot wrap; 0.5 becomes 127.5 and
    // rounds to 128.
    auto ch = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

Picture::Picture(int width, int height, Rgba8 fill) {
    // A zero or negative size in either direction leaves the picture 0 by 0 with no bytes, which
    // keeps empty() and the buffer in agreement.
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    bytes_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    this->fill(fill);
}

Rgba8 Picture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Picture::setPixel(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &bytes_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Picture::fill(Rgba8 c) {
    for (std::size_t i = 0; i + 3 < bytes_.size(); i += 4) {
        bytes_[i] = c.r;
        bytes_[i + 1] = c.g;
        bytes_[i + 2] = c.b;
        bytes_[i + 3] = c.a;
    }
}

void Picture::fillRect(int x, int y, int w, int h, Rgba8 c) {
    // Clipping both corners first keeps the loops short: x = -2 with w = 5 draws columns 0 to 2,
    // and a rectangle wholly outside draws nothing.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) setPixel(xx, yy, c);
}

void Picture::fillCircle(float cx, float cy, float radius, Rgba8 c) {
    int x0 = std::max(0, static_cast<int>(std::floor(cx - radius)));
    int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(cx + radius)));
    int y0 = std::max(0, static_cast<int>(std::floor(cy - radius)));
    int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(cy + radius)));
    float r2 = radius * radius;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Distance is taken from the pixel's centre, hence the 0.5. A circle at (1, 1) with
            // radius 1 covers the four pixels around that corner, each 0.5 away on both axes.
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= r2) setPixel(x, y, c);
        }
}

void Picture::blit(const Picture& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy)
        for (int sx = 0; sx < src.width(); ++sx) {
            Rgba8 s = src.pixel(sx, sy);
            if (s.a == 0) continue;
            int dx = x + sx, dy = y + sy;
            if (dx < 0 || dy < 0 || dx >= width_ || dy >= height_) continue;
            if (s.a == 255) {
                setPixel(dx, dy, s);
                continue;
            }
            Rgba8 d = pixel(dx, dy);
            // Source over destination: with alpha 128, a source value of 200 over 100 gives about
            // 150. The alpha of an opaque destination stays 255, as 128 + 127.
            float a = s.a / 255.0f;
            auto mix = [a](std::uint8_t sv, std::uint8_t dv) {
                return static_cast<std::uint8_t>(std::lround(sv * a + dv * (1 - a)));
            };
            std::uint8_t outA = static_cast<std::uint8_t>(std::lround(s.a + d.a * (1 - a)));
            setPixel(dx, dy, {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), outA});
        }
}

Picture Picture::fromImage(const domino::Image& image) {
    // The byte count must match the dimensions exactly, because pixel() later indexes the buffer
    // from them without looking at its size.
    if (image.empty() ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return {};
    Picture p;
    p.width_ = image.width;
    p.height_ = image.height;
    p.bytes_ = image.rgba;
    return p;
}

domino::Image Picture::toImage() const {
    domino::Image out;
    if (empty()) return out;
    out.width = width_;
    out.height = height_;
    out.rgba = bytes_;
    return out;
}

Picture Picture::decode(const std::vector<std::uint8_t>& encoded) {
    if (encoded.empty() || encoded.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand any source to RGBA, so the copy length below does not depend on
    // n, the channel count in the encoded data.
    stbi_uc* data =
        stbi_load_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w, &h, &n, 4);
    if (!data) return {};
    Picture p(w, h);
    std::copy(data, data + static_cast<std::size_t>(w) * h * 4, p.bytes_.begin());
    // The pixels now live in the picture's own vector, so stb's buffer is released here.
    stbi_image_free(data);
    return p;
}

namespace {
// Write callback for stb, which may deliver the encoded data in several pieces; ctx is the output
// vector, and each piece goes on its end.
void appendBytes(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
    auto* bytes = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> Picture::encodePng() const {
    std::vector<std::uint8_t> out;
    if (empty()) return out;
    stbi_write_png_to_func(appendBytes, &out, width_, height_, 4, bytes_.data(), width_ * 4);
    return out;
}

std::vector<std::uint8_t> Picture::encodeJpeg(int quality) const {
    std::vector<std::uint8_t> out;
    if (empty()) return out;
    // The JPEG writer ignores alpha, so transparent pixels keep only their stored colour.
    stbi_write_jpg_to_func(appendBytes, &out, width_, height_, 4, bytes_.data(),
                           std::clamp(quality, 1, 100));
    return out;
}

}  // namespace domino::engine
