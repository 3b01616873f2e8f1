#pragma once
// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and "=" padding.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace domino {

// Raised for text that is not Base64: a character outside the alphabet, a
// length that is not a multiple of 4, or padding in the wrong place.
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string base64Encode(const std::uint8_t* data, std::size_t size);
inline std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    return base64Encode(bytes.data(), bytes.size());
}

// Decodes padded Base64; throws FormatError on anything else.
std::vector<std::uint8_t> base64Decode(std::string_view text);

}  // namespace domino
