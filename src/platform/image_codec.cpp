/*
 * Encodes RGBA pictures to JPEG or PNG and decodes either format back to RGBA through stb. Both
 * encoders check that the pixel buffer matches the dimensions, then let stb stream its output
 * through a callback into the returned vector. Decoding filters in order: byte count, file
 * signature, dimensions from the header, and only then the full decode.
 */
#include "platform/image_codec.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include <stb_image.h>
#include <stb_image_write.h>

namespace domino {

namespace {
constexpr int kMaxSide = 8192;

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// stb reads width * height * 4 bytes without knowing the buffer's length, so a shorter buffer
// would be overrun. Widening before multiplying keeps the product out of int overflow.
bool wellFormed(const Image& image) {
    return !image.empty() &&
           image.rgba.size() == std::size_t(image.width) * std::size_t(image.height) * 4;
}
}  // namespace

std::vector<std::uint8_t> encodeJpeg(const Image& image, int quality) {
    std::vector<std::uint8_t> out;
    if (!wellFormed(image)) return out;
    stbi_write_jpg_to_func(appendBytes, &out, image.width, image.height, 4, image.rgba.data(),
                           quality);
    return out;
}

std::vector<std::uint8_t> encodePng(const Image& image) {
    std::vector<std::uint8_t> out;
    if (!wellFormed(image)) return out;
    stbi_write_png_to_func(appendBytes, &out, image.width, image.height, 4, image.rgba.data(),
                           image.width * 4);
    return out;
}

std::optional<Image> decodeImage(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || bytes.size() > std::size_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    const auto* data = bytes.data();
    const int size = int(bytes.size());
    // Only the two formats pictures travel in; stb knows more, which we do not accept.
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size tests come first so that short input is never indexed past its end.
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    const bool png = size >= 8 && std::equal(std::begin(kPng), std::end(kPng), data);
    if (!jpeg && !png) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    // A picture is at most 8192 pixels a side: a forged header must not make us
    // allocate gigabytes.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
    // The final 4 asks stb for RGBA whatever channels the file has; the buffer belongs to stb
    // until freed below.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    Image image(w, h);
    std::copy(pixels, pixels + image.rgba.size(), image.rgba.begin());
    stbi_image_free(pixels);
    return image;
}

}  // namespace domino
