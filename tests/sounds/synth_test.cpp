/*
 * Synthesises the sounds listed by soundPaths() and measures the samples themselves, so loudness,
 * length, fade-out and repeatability are checked without playing anything. The music is held to a
 * minimum length and a smooth loop point instead of the limit for effects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scenes/sounds/synth.h"

namespace domino::sounds {
namespace {

// The largest distance from zero, or 0 without samples. Working in int, a sample of -32768 counts
// as 32768 and so fails the clipping check too.
int peak(const Pcm& p) {
    int m = 0;
    for (auto s : p.samples) m = std::max(m, std::abs(static_cast<int>(s)));
    return m;
}

TEST(Synth, EverySoundIsAudibleShortAndEndsWithoutAClick) {
    for (const auto& path : soundPaths()) {
        auto pcm = synthesise(path);
        ASSERT_TRUE(pcm) << path;
        EXPECT_EQ(pcm->sampleRate, kSampleRate);
        EXPECT_GT(pcm->seconds(), 0.05) << path;
        EXPECT_GT(peak(*pcm), 3000) << path << " is too quiet to hear";
        EXPECT_LT(peak(*pcm), 32767) << path << " clips";
        if (path != path::music) {
            EXPECT_LT(pcm->seconds(), 2.5) << path << " is too long for an effect";
        }
        // the last few milliseconds fade out: no click when the sound stops
        int tail = 0;
        // The index is unsigned, so the subtraction needs a sound of at least 20 samples.
        for (std::size_t i = pcm->samples.size() - 20; i < pcm->samples.size(); ++i)
            tail = std::max(tail, std::abs(static_cast<int>(pcm->samples[i])));
        EXPECT_LT(tail, 1500) << path;
    }
}

// Compares two separate calls sample by sample, so any noise in a sound has to repeat exactly from
// call to call.
TEST(Synth, TheSameSoundComesOutEveryTimeAndSoundsDiffer) {
    for (const auto& path : soundPaths())
        EXPECT_EQ(synthesise(path)->samples, synthesise(path)->samples) << path;
    EXPECT_NE(synthesise(path::tilePlace)->samples, synthesise(path::tileWrong)->samples);
    EXPECT_NE(synthesise(path::panelOpen)->samples, synthesise(path::panelClose)->samples);
}

TEST(Synth, TheMusicIsALoopOfSeveralSeconds) {
    auto m = synthesise(path::music);
    ASSERT_TRUE(m);
    EXPECT_GE(m->seconds(), 10.0);
    // its loop point joins without a jump: first and last samples are close
    EXPECT_LT(std::abs(m->samples.front() - m->samples.back()), 4000);
}

TEST(Synth, UnknownPathsGiveNothing) {
    EXPECT_FALSE(synthesise(""));
    EXPECT_FALSE(synthesise("Sounds/none"));
    EXPECT_FALSE(synthesise("sounds/deal"));
}

}  // namespace
}  // namespace domino::sounds
