#include "profile/default_avatar.h"

#include <algorithm>

namespace domino {

namespace {
// Coverage of one point by the silhouette, in the unit square (y down).
bool inSilhouette(double x, double y) {
    const double hx = x - 0.5, hy = y - 0.40;
    if (hx * hx + hy * hy <= 0.19 * 0.19) return true;  // head
    // Shoulders: the top half of an ellipse standing on the bottom edge.
    const double sx = (x - 0.5) / 0.40, sy = (y - 1.02) / 0.36;
    return y <= 1.0 && sx * sx + sy * sy <= 1.0;
}
}  // namespace

Image drawGenericLocalAvatar(int size) {
    size = std::max(size, 8);
    Image image(size, size);
    const std::uint8_t background[3] = {214, 220, 228};
    const std::uint8_t figure[3] = {96, 108, 128};
    constexpr int kSamples = 4;  // per axis, to smooth the edges
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int inside = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    inside += inSilhouette((px + (sx + 0.5) / kSamples) / size,
                                           (py + (sy + 0.5) / kSamples) / size);
            const double t = double(inside) / (kSamples * kSamples);
            std::uint8_t* p = image.pixel(px, py);
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(background[c] + (figure[c] - background[c]) * t + 0.5);
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace domino
