// Pictures as text: JPEG in Base64, and back.
#include <gtest/gtest.h>

#include "platform/base64.h"
#include "platform/image_codec.h"
#include "profile/client_config.h"
#include "profile/default_avatar.h"

namespace domino {
namespace {

TEST(Base64, KnownVectorsBothWays) {
    // The rows cover all three remainders: one byte left over gives two padding signs, two bytes
    // give one, none gives none. The last row has bytes above 127 and a zero byte, so its length
    // is passed explicitly; otherwise the string would end at the zero.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00\x3e", 4), "//4APg=="},
    };
    for (const auto& [plain, coded] : cases) {
        const std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(base64Encode(bytes), coded);
        EXPECT_EQ(base64Decode(coded), bytes) << coded;
    }
}

TEST(Base64, RejectsWhatIsNotBase64) {
    // Wrong length, a foreign character, data after padding, too much padding, padding inside or
    // in front, and a line break: the decoder skips nothing and throws.
    for (const char* bad : {"Zg=", "Zm9v!", "Zg==Zg==", "Z===", "Zm=v", "Zm9v\n", "=Zg="}) {
        EXPECT_THROW(base64Decode(bad), FormatError) << bad;
    }
}

// Red grows from left to right and green from top to bottom, so a flipped or shifted picture would
// change colour.
Image gradient(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = img.pixel(x, y);
            // The maximum avoids a division by zero when the picture is one pixel wide. For a
            // width of 37, x = 18 gives 18 * 255 / 36 = 127.
            p[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = 128;
            p[3] = 255;
        }
    return img;
}

TEST(Texture, EncodeDecodeKeepsTheSizeAndColours) {
    for (auto [w, h] : {std::pair{1, 1}, {37, 19}, {128, 128}, {600, 300}}) {
        const Image original = gradient(w, h);
        const std::string text = ClientConfig::textureEncode(original);
        EXPECT_EQ(text.size() % 4, 0u);
        const Image back = ClientConfig::textureDecode(text);
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, h);
        // JPEG at quality 100 is close to the original.
        const auto* a = original.pixel(w / 2, h / 2);
        const auto* b = back.pixel(w / 2, h / 2);
        // JPEG is lossy, hence the tolerance of 8 per channel. Alpha is left out because JPEG does
        // not store it.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 8) << w << "x" << h;
    }
}

TEST(Texture, DecodePadsShortText) {
    const std::string text = ClientConfig::textureEncode(gradient(10, 10));
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '=') trimmed.pop_back();
    EXPECT_EQ(ClientConfig::textureDecode(trimmed).width, 10);
    // 4k+2 and 4k+3 characters decode once padded.
    const auto png = encodePng(gradient(3, 2));
    // One byte over a multiple of three leaves two characters after trimming, and two bytes leave
    // three. Both passes hold only while the PNG's own size is a multiple of three, which the
    // assertion below checks.
    for (std::size_t extra = 1; extra <= 2; ++extra) {
        std::vector<std::uint8_t> bytes = png;
        bytes.resize(bytes.size() + extra, 0);  // trailing bytes after IEND are ignored
        std::string t = base64Encode(bytes);
        while (t.back() == '=') t.pop_back();
        ASSERT_TRUE(t.size() % 4 == 2 || t.size() % 4 == 3);
        EXPECT_EQ(ClientConfig::textureDecode(t).width, 3);
    }
}

TEST(Texture, PngKeepsAlphaAndNonPicturesLeaveTheBlankPicture) {
    Image clear(4, 4);
    clear.pixel(1, 1)[3] = 200;
    const Image back = ClientConfig::textureDecode(base64Encode(encodePng(clear)));
    EXPECT_EQ(back.width, 4);
    EXPECT_EQ(back.pixel(1, 1)[3], 200);
    EXPECT_EQ(back.pixel(0, 0)[3], 0);

    // Valid Base64 that is no picture gives a 512 x 512 blank, while text that is not Base64
    // throws.
    const Image blank = ClientConfig::textureDecode(base64Encode({'n', 'o', 'p', 'e'}));
    EXPECT_EQ(blank.width, 512);
    EXPECT_EQ(blank.height, 512);
    EXPECT_THROW(ClientConfig::textureDecode("not base64!"), FormatError);
}

TEST(Texture, ForgedHugePictureIsRefused) {
    // A PNG header claiming 100000 x 100000 pixels.
    auto png = encodePng(gradient(2, 2));
    // 100000 as a big-endian number. In a PNG the width starts at byte 16, after the signature and
    // the header chunk's length and type, and the height at byte 20.
    const std::uint8_t huge[4] = {0x00, 0x01, 0x86, 0xA0};
    std::copy(huge, huge + 4, png.begin() + 16);
    std::copy(huge, huge + 4, png.begin() + 20);
    EXPECT_FALSE(decodeImage(png).has_value());
}

TEST(Texture, DefaultAvatarIsASilhouetteOnABackground) {
    const Image a = drawGenericLocalAvatar(64);
    ASSERT_EQ(a.width, 64);
    const auto* corner = a.pixel(0, 0);
    const auto* head = a.pixel(32, 25);
    const auto* shoulders = a.pixel(32, 62);
    // Only red is compared: the background must be clearly lighter than the figure, and head and
    // shoulders must share one shade.
    EXPECT_GT(corner[0], head[0] + 50);
    EXPECT_EQ(head[0], shoulders[0]);
    EXPECT_EQ(a.pixel(5, 62)[0], corner[0]);  // beside the shoulders
}

}  // namespace
}  // namespace domino
