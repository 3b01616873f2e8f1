// Text drawing with SDL2_ttf and sound output with SDL2_mixer; neither
// needs a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/text.h"
#include "scenes/sounds/synth.h"

namespace domino::sdl {
namespace {

// Checks the text and sound layers directly, without the engine or a window. Text goes through a
// sanitiser that makes any bytes valid UTF-8 and a renderer that returns RGBA pixels; sound goes
// from samples to a WAV image in memory or to a mixer channel known by a number. Failures are
// reported as states, an error string, an empty image or the number 0, so callers can carry on.
// The audio tests choose SDL's driver through the environment, which must be set before the
// SdlAudio object is made and is removed afterwards so that later tests do not inherit it.
TEST(Utf8, MalformedSequencesAndControlCharactersAreReplaced) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Hola", "Hola"},
        {"Peña 6:6", "Peña 6:6"},
        {"\xE2\x82\xAC 1.000", "\xE2\x82\xAC 1.000"},  // the euro sign
        {"a\xFF"
         "b",
         "a?b"},             // a byte that never starts a character
        {"\xC3", "?"},       // cut short at the end
        {"\xC3(", "?("},     // a continuation missing
        {"\xC0\xAF", "??"},  // overlong form of '/'
        {"tab\there", "tab here"},
        {"bell\a", "bell?"},
        {"two\nlines", "two\nlines"},
        {"\xF0\x9F\x81\xA2", "\xF0\x9F\x81\xA2"},  // a domino tile character, four bytes
    };
    for (const auto& c : cases) EXPECT_EQ(sanitiseUtf8(c.in), c.out) << c.in;
}

TEST(Text, LinesAreDrawnWhiteAndWrapToTheWidthAsked) {
    TextRenderer text;
    ASSERT_TRUE(text.ok()) << text.error();
    TextImage one = text.render("Capicúa", 24, false);
    ASSERT_GT(one.width, 0);
    // Four bytes per pixel with no padding at the end of a row, so a pixel's offset is (y * width
    // + x) * 4.
    EXPECT_EQ(one.rgba.size(), static_cast<std::size_t>(one.width) * one.height * 4);
    int inked = 0;
    for (std::size_t i = 0; i < one.rgba.size(); i += 4) {
        // Only nearly opaque pixels count as ink; the shape of the letters lies in the alpha byte,
        // and the colour under it stays white so that it can be tinted when drawn.
        if (one.rgba[i + 3] > 200) {
            ++inked;
            EXPECT_EQ(one.rgba[i], 255);
        }
    }
    EXPECT_GT(inked, 50);

    TextImage bold = text.render("Capicúa", 24, true);
    EXPECT_GT(bold.width, one.width);
    TextImage big = text.render("Capicúa", 48, false);
    EXPECT_GT(big.height, one.height * 3 / 2);

    const std::string longText = "the line of play bends at the edge of the table and goes on";
    TextImage wide = text.render(longText, 20, false);
    // The last argument is the widest line allowed, in pixels; without it the text stays on one
    // line, as in the call above.
    TextImage wrapped = text.render(longText, 20, false, 200);
    EXPECT_LE(wrapped.width, 200);
    EXPECT_GT(wrapped.height, wide.height * 2);
    EXPECT_EQ(text.measure(longText, 20, false).first, wide.width);

    EXPECT_EQ(text.render("", 20, false).width, 0);
    EXPECT_GT(text.render("bad \xFF byte", 20, false).width, 0);
}

TEST(Text, AMissingFontFolderIsReportedNotACrash) {
    TextRenderer text("/nonexistent/fonts");
    EXPECT_FALSE(text.ok());
    EXPECT_NE(text.error().find("/nonexistent/fonts"), std::string::npos);
    EXPECT_EQ(text.render("x", 20, false).width, 0);
}

TEST(Audio, AWaveHeaderDescribesTheSamples) {
    std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768};
    auto wav = wavBytes(samples, 22050, 1);
    // The header takes 44 bytes and each sample 2, so five samples make 54 bytes, and the RIFF
    // size field, which leaves out its first 8, holds 46.
    ASSERT_EQ(wav.size(), 44 + samples.size() * 2);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 |
                                          wav[at + 3] << 24);
    };
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(28), 44100u);  // bytes per second
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32(40), samples.size() * 2);
    // Sample 3 starts at byte 44 + 3 * 2 = 50.
    EXPECT_EQ(wav[44 + 6], 0xFF);  // 32767, low byte first
    EXPECT_EQ(wav[44 + 7], 0x7F);
}

TEST(Audio, SoundsPlayStopAndTheDummyDeviceWorks) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudio audio;
    ASSERT_TRUE(audio.available()) << audio.error();
    auto pcm = sounds::synthesise(sounds::path::tilePlace);
    engine::SoundClip clip;
    clip.path = sounds::path::tilePlace;
    clip.sampleRate = pcm->sampleRate;
    clip.samples = pcm->samples;
    int a = audio.play(clip, 0.5f, false);
    int b = audio.play(clip, 1.0f, true);
    EXPECT_GT(a, 0);
    // Numbers grow from one sound to the next and 0 is kept for "nothing was played", as the clip
    // without samples shows below.
    EXPECT_GT(b, a);
    audio.setVolume(a, 0.2f);
    audio.stop(a);
    audio.stop(a);  // twice is harmless
    audio.stop(9999);
    audio.stop(b);

    engine::SoundClip empty;
    empty.path = "Sounds/none";
    EXPECT_EQ(audio.play(empty, 1.0f, false), 0);
    unsetenv("SDL_AUDIODRIVER");
}

TEST(Audio, WithoutADeviceEverythingIsSilentAndHarmless) {
    // SDL knows no driver of this name, so opening the audio fails even on a machine that has a
    // sound card.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlAudio audio;
    EXPECT_FALSE(audio.available());
    engine::SoundClip clip;
    clip.path = "Sounds/x";
    clip.samples = {1, 2, 3};
    EXPECT_EQ(audio.play(clip, 1.0f, false), 0);
    // No sound was ever given number 1 here, so both calls must accept a number that stands for
    // nothing.
    audio.stop(1);
    audio.setVolume(1, 0.5f);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace domino::sdl
