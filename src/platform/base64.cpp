/*
 * Converts between bytes and Base64 text, both ways by packing a group into one 24-bit number:
 * three bytes split into four 6-bit indexes, or four characters joined back into three bytes. Both
 * directions rest on the same alphabet string, since the decoding table is computed from it at
 * compile time.
 */
#include "platform/base64.h"

#include <array>

namespace domino {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    // -1 marks a byte outside the alphabet; '=' is one of these, so the decoder must handle it
    // before the lookup.
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = std::int8_t(i);
    return table;
}
constexpr auto kDecode = makeDecodeTable();
}  // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t n = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) |
                                std::uint32_t(data[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = size - i;
    if (rest == 1) {
        // The missing bytes count as zero bits: the single byte 0x41 gives n = 0x410000, indexes
        // 16 and 16, and so "QQ==".
        const std::uint32_t n = std::uint32_t(data[i]) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<std::uint8_t> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw FormatError("Base64 text length is not a multiple of 4");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the end of the last group, and at most two.
                if (!last || k < 2) throw FormatError("misplaced Base64 padding");
                ++pad;
                // Padding still shifts, so the real bits end up in the same place as in a full
                // group.
                n <<= 6;
                continue;
            }
            if (pad > 0) throw FormatError("misplaced Base64 padding");
            const std::int8_t v = kDecode[static_cast<unsigned char>(c)];
            if (v < 0) throw FormatError("invalid Base64 character");
            n = (n << 6) | std::uint32_t(v);
        }
        // "QQ==" leaves n = 0x410000 with pad 2, so only the top byte 0x41 is written.
        out.push_back(std::uint8_t(n >> 16));
        if (pad < 2) out.push_back(std::uint8_t(n >> 8));
        if (pad < 1) out.push_back(std::uint8_t(n));
    }
    return out;
}

}  // namespace domino
