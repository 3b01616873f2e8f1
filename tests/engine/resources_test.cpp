/*
 * Tests how `Resources` turns paths without extensions into text, JSON, pictures and sounds, and
 * how pictures and audio sources behave once loaded. `Assets` gives a test its own temporary
 * folder, fills it with files and hands the engine options that point at it. Other tests register
 * content in memory instead, and the audio test reads back what the headless backend recorded as
 * played. Files are written before the lookups that need them, because a picture is kept after its
 * first load.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine.h"

using namespace domino::engine;
namespace fs = std::filesystem;

namespace {
// A throwaway assets folder.
struct Assets {
    fs::path root;
    Assets() {
        // The test's name is part of the path, so tests with different names do not delete each
        // other's files.
        root =
            fs::temp_directory_path() /
            ("engine-assets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run may have left, which could otherwise satisfy a lookup
        // that should fail.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Assets() { fs::remove_all(root); }
    void write(const std::string& rel, const std::string& bytes) {
        fs::create_directories((root / rel).parent_path());
        // Binary mode keeps PNG and WAV bytes unchanged on platforms that translate line ends. The
        // temporary stream closes at the end of the statement, so the file is complete before it
        // is read.
        std::ofstream(root / rel, std::ios::binary) << bytes;
    }
    EngineOptions options() const {
        EngineOptions o;
        o.assets = root;
        return o;
    }
};

// The length is given in tenths of a second: `wav(8000, 5)` holds 8000 * 2 * 5 / 10 = 8000 bytes
// of samples, half a second. Both helpers below write the low byte first, as the format requires
// on any host.
std::string wav(int sampleRate, int seconds10ths) {
    // 16-bit mono PCM header and silence.
    std::uint32_t dataSize = static_cast<std::uint32_t>(sampleRate * 2 * seconds10ths / 10);
    std::string s = "RIFF";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xff));
        s.push_back(static_cast<char>(v >> 8));
    };
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    u32(36 + dataSize);
    s += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(sampleRate));
    u32(static_cast<std::uint32_t>(sampleRate * 2));
    u16(2);
    u16(16);
    s += "data";
    u32(dataSize);
    s.append(dataSize, '\0');
    return s;
}
}  // namespace

TEST(Resources, TextPicturesAndSoundsFromTheAssetsFolder) {
    Assets a;
    a.write("i18n/es.json", R"({"items": [{"key": "hola", "value": "Hola"}]})");
    a.write("i18n/broken.json", "{nope");
    Picture die(4, 2, {255, 0, 0, 255});
    // One blue pixel in the far corner would show up a picture that came back flipped or mirrored.
    die.setPixel(3, 1, {0, 0, 255, 255});
    auto png = die.encodePng();
    a.write("Images/Die3.png", std::string(png.begin(), png.end()));
    a.write("Images/Bad.png", "not a picture");
    a.write("Sounds/Click.wav", wav(8000, 5));
    Engine engine(a.options());
    Resources& r = engine.resources();

    auto es = r.json("i18n/es");
    ASSERT_TRUE(es);
    EXPECT_EQ((*es)["items"][0]["value"], "Hola");
    {
        LogCapture quiet;
        EXPECT_FALSE(r.json("i18n/broken"));
        EXPECT_FALSE(r.text("i18n/none"));
        EXPECT_EQ(r.picture("Images/Bad"), nullptr);
    }

    PicturePtr p = r.picture("images/die3");  // letter case does not matter
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width(), 4);
    EXPECT_EQ(p->pixel(3, 1), (Rgba8{0, 0, 255, 255}));
    // Compares pointers, not pixels: the other spelling has to return the same loaded picture.
    EXPECT_EQ(r.picture("Images/Die3"), p);  // loaded once

    SoundClipPtr click = r.sound("Sounds/Click");
    ASSERT_NE(click, nullptr);
    EXPECT_NEAR(click->duration, 0.5, 1e-9);

    // Nothing outside the folder.
    a.write("../outside.json", "{}");
    // The file exists next to the root, so a failed lookup here means the path was refused, not
    // that nothing was there.
    EXPECT_FALSE(r.text("../outside"));
    EXPECT_FALSE(r.text((a.root.parent_path() / "outside").string()));
    // The destructor removes only `root`, so the file beside it has to be deleted by hand.
    fs::remove(a.root.parent_path() / "outside.json");
}

TEST(Resources, RegisteredPicturesAndMakersComeFirst) {
    Assets a;
    Engine engine(a.options());
    Resources& r = engine.resources();
    r.registerPicture("Images/Die3", Picture(1, 1, {1, 2, 3, 4}));
    int made = 0;
    r.registerPictureMaker("Images/fl/", [&](const std::string& path) {
        ++made;
        // An empty picture is the maker's way to say there is none; the lookup then returns null.
        if (path.ends_with("/XX")) return Picture();
        return Picture(3, 2, {9, 9, 9, 255});
    });
    EXPECT_EQ(r.picture("Images/Die3")->pixel(0, 0), (Rgba8{1, 2, 3, 4}));
    EXPECT_EQ(r.sprite("Images/fl/MX").picture->width(), 3);
    // The sprite keeps the path as it was asked for, while the picture is found regardless of
    // letter case, so `made` stays at 1.
    EXPECT_EQ(r.sprite("IMages/fl/MX").path, "IMages/fl/MX");
    EXPECT_EQ(made, 1);  // kept after the first time
    EXPECT_EQ(r.picture("Images/fl/XX"), nullptr);
    r.registerText("i18n/xx", R"({"a": 1})");
    EXPECT_EQ((*r.json("i18n/xx"))["a"], 1);
}

TEST(Picture, DrawingAndCodecs) {
    Picture p(10, 10, {0, 0, 0, 255});
    // The rectangle would reach 8 + 5 = 13, so only columns and rows 8 and 9 are painted.
    p.fillRect(8, 8, 5, 5, {255, 255, 255, 255});  // clipped at the edge
    EXPECT_EQ(p.pixel(9, 9), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(p.pixel(7, 7), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(p.pixel(10, 0), Rgba8{});  // outside reads transparent
    p.setPixel(-1, 3, {1, 1, 1, 1});     // ignored
    p.fillCircle(5, 5, 2, {0, 255, 0, 255});
    EXPECT_EQ(p.pixel(5, 5), (Rgba8{0, 255, 0, 255}));
    Picture half(1, 1, {255, 0, 0, 128});
    p.blit(half, 0, 0);
    // Half-transparent red over opaque black: 255 * 128 / 255 = 128, with 1 allowed for rounding.
    // The target stays opaque.
    EXPECT_NEAR(p.pixel(0, 0).r, 128, 1);
    EXPECT_EQ(p.pixel(0, 0).a, 255);

    Picture back = Picture::decode(p.encodePng());
    EXPECT_EQ(back.bytes(), p.bytes());
    // JPEG loses detail, so only the size is compared, unlike the exact bytes of the PNG round
    // trip.
    Picture jpeg = Picture::decode(p.encodeJpeg(90));
    EXPECT_EQ(jpeg.width(), 10);
    EXPECT_TRUE(Picture::decode({1, 2, 3}).empty());
    EXPECT_TRUE(Picture(-1, 5).empty());
    EXPECT_EQ(Picture::fromImage(p.toImage()).bytes(), p.bytes());
}

TEST(Audio, SourcesMasterVolumeAndMute) {
    Engine engine;
    SoundClip clip;
    clip.duration = 0.3;
    engine.resources().registerSound("Sounds/Place", clip);
    // The unchecked cast relies on an engine with default options running on the headless backend.
    auto& audio = static_cast<HeadlessBackend&>(engine.backend()).headlessAudio();
    auto* src = engine.createObject("Speaker")->addComponent<AudioSource>();
    EXPECT_TRUE(src->setClip("Sounds/Place"));
    src->volume = 0.5f;
    engine.setMasterVolume(0.5f);
    src->play();
    EXPECT_TRUE(src->isPlaying());
    ASSERT_EQ(audio.played().size(), 1u);
    EXPECT_EQ(audio.played()[0].path, "Sounds/Place");
    // The source's volume times the master volume: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(audio.played()[0].volume, 0.25f);
    engine.runFor(0.5);
    EXPECT_FALSE(src->isPlaying());  // the clip is over

    src->mute = true;
    src->loop = true;
    src->play();
    // Muting does not prevent playing: the voice is recorded, but at volume 0.
    EXPECT_FLOAT_EQ(audio.played()[1].volume, 0.0f);
    // Two seconds is well past the 0.3 second clip, so only looping keeps the source playing.
    engine.runFor(2);
    EXPECT_TRUE(src->isPlaying());
    src->stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(audio.playingCount(), 0u);  // playing again stopped the first voice

    // Out of range on purpose: the master volume is capped at 1.
    engine.setMasterVolume(3);
    EXPECT_EQ(engine.masterVolume(), 1);
    LogCapture quiet;
    EXPECT_FALSE(src->setClip("Sounds/Missing"));
    src->play();  // no clip: nothing
    EXPECT_EQ(audio.played().size(), 2u);
}
