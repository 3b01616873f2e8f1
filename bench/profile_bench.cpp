// The profile's costs: writing and reading the file's bytes, and encoding the
// avatar picture as text.
#include <benchmark/benchmark.h>

#include "profile/client_config.h"
#include "profile/corvalix_config_data.h"
#include "profile/default_avatar.h"

namespace {

// Builds a guest's profile with a drawn 128 avatar stored as text, custom rules and fresh stats,
// so that the serializer benchmarks work on a filled-in profile.
domino::corvalixConfig sampleProfile() {
    domino::ClientConfig c;
    c.applyGuestDefaults();
    c.name = c.player = "Guest abc";
    c.local_picture = domino::ClientConfig::textureEncode(domino::drawGenericLocalAvatar(128));
    c.customRules = domino::Rule{150, false, true, false, true, false};
    c.stats = domino::Stats{};
    return domino::corvalixConfig(c);
}

// The profile is built once before the loop, so drawing and encoding its picture are not timed.
void BM_ProfileSerialize(benchmark::State& state) {
    const auto profile = sampleProfile();
    for (auto _ : state) {
        auto bytes = domino::corvalixConfigData::formatter.serialize(profile);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ProfileSerialize);

void BM_ProfileDeserialize(benchmark::State& state) {
    // Uses the serializer's own output as input, so both benchmarks handle the same bytes.
    const auto bytes = domino::corvalixConfigData::formatter.serialize(sampleProfile());
    for (auto _ : state) {
        auto back = domino::corvalixConfigData::formatter.deserialize(bytes);
        benchmark::DoNotOptimize(back);
    }
    // Lets the report show bytes per second as well as time per pass.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_ProfileDeserialize);

void BM_TextureEncode(benchmark::State& state) {
    const auto picture = domino::drawGenericLocalAvatar(int(state.range(0)));
    for (auto _ : state) {
        auto text = domino::ClientConfig::textureEncode(picture);
        benchmark::DoNotOptimize(text.data());
    }
}
// Each Arg becomes range(0), the size handed to the avatar drawing; two sizes show how the cost
// grows with the picture.
BENCHMARK(BM_TextureEncode)->Arg(128)->Arg(512);

void BM_TextureDecode(benchmark::State& state) {
    // Drawing and encoding happen before the loop, which leaves decoding alone to be timed.
    const auto text =
        domino::ClientConfig::textureEncode(domino::drawGenericLocalAvatar(int(state.range(0))));
    for (auto _ : state) {
        auto picture = domino::ClientConfig::textureDecode(text);
        benchmark::DoNotOptimize(picture.rgba.data());
    }
}
BENCHMARK(BM_TextureDecode)->Arg(128)->Arg(512);

}  // namespace
