#pragma once
// JPEG encoding and JPEG/PNG decoding of pictures.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/image.h"

namespace domino {

// JPEG at the given quality (1-100). Alpha is dropped. Empty for an empty image.
std::vector<std::uint8_t> encodeJpeg(const Image& image, int quality);

// PNG, lossless, with alpha.
std::vector<std::uint8_t> encodePng(const Image& image);

// Decodes JPEG or PNG bytes into RGBA; nullopt when they are neither.
std::optional<Image> decodeImage(const std::vector<std::uint8_t>& bytes);

}  // namespace domino
