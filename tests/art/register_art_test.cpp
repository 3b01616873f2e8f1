/*
 * Checks that pictures and sounds registered with an engine can be found by path through its
 * resources. Registration comes first in each test; lookups are then compared with the directly
 * drawn picture, or with the clip that a second engine gives. The last test goes one step further
 * and plays a clip through an audio source.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "scenes/art/pictures.h"
#include "scenes/art/register_art.h"
#include "scenes/sounds/synth.h"

namespace domino::art {
namespace {

TEST(RegisterArt, TheEngineFindsEveryPictureAndSoundByPath) {
    engine::Engine e;
    registerArt(e.resources());
    registerSounds(e.resources());
    for (const auto& path : picturePaths()) {
        auto pic = e.resources().picture(path);
        ASSERT_TRUE(pic) << path;
        auto drawn = drawPicture(path);
        EXPECT_EQ(pic->width(), drawn->width()) << path;
        EXPECT_EQ(pic->bytes(), drawn->pixels()) << path;
    }
    // asked twice, the same picture comes back (drawn once)
    EXPECT_EQ(e.resources().picture("Images/Die4"), e.resources().picture("Images/Die4"));
    EXPECT_FALSE(e.resources().picture("Images/Die9"));
    EXPECT_TRUE(e.resources().sprite("IMages/fl/UN").valid());

    for (const auto& path : sounds::soundPaths()) {
        auto clip = e.resources().sound(path);
        ASSERT_TRUE(clip) << path;
        EXPECT_FALSE(clip->samples.empty()) << path;
        // The duration is in seconds and must follow from the samples: 22050 samples at a rate of
        // 44100 make 0.5.
        EXPECT_NEAR(clip->duration, static_cast<double>(clip->samples.size()) / clip->sampleRate,
                    1e-9);
    }
}

// Engines come and go (one a game in the simulator, many in a test run):
// the sounds are made once and every engine plays the same samples.
TEST(RegisterArt, EnginesShareTheSynthesisedSounds) {
    engine::Engine a, b;
    registerSounds(a.resources());
    registerSounds(b.resources());
    for (const auto& path : sounds::soundPaths()) {
        auto first = a.resources().sound(path);
        ASSERT_TRUE(first) << path;
        EXPECT_EQ(first, b.resources().sound(path)) << path;
    }
}

TEST(RegisterArt, ASourceInASceneDescriptionPlaysASynthesisedSound) {
    engine::Engine e;
    registerSounds(e.resources());
    engine::GameObject* o = e.createObject("Board");
    auto* src = o->addComponent<engine::AudioSource>();
    ASSERT_TRUE(src->setClip(sounds::path::deal));
    src->play();
    // The cast is unchecked, so it holds only while an engine built with no arguments runs on the
    // headless backend, whose audio keeps a list of what was played.
    auto& played = static_cast<engine::HeadlessBackend&>(e.backend()).headlessAudio().played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, sounds::path::deal);
}

}  // namespace
}  // namespace domino::art
