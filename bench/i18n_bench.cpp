// Cost of the localisation lookups the table makes for every text it shows,
// and of loading the three shipped dictionaries once at start-up.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/assets.h"
#include "profile/lang_controller.h"

namespace {

const domino::LangController& shipped() {
    static const domino::LangController lang(domino::assetsDir(), [](const std::string&) {});
    return lang;
}

void BM_LoadThreeDictionaries(benchmark::State& state) {
    for (auto _ : state) {
        domino::LangController lang(domino::assetsDir(), [](const std::string&) {});
        benchmark::DoNotOptimize(lang.allDictionaries.size());
    }
}
BENCHMARK(BM_LoadThreeDictionaries)->Unit(benchmark::kMicrosecond);

void BM_TranslateKnownKey(benchmark::State& state) {
    const auto& lang = shipped();
    for (auto _ : state) benchmark::DoNotOptimize(lang.Translate("statistics_coins_balance"));
}
BENCHMARK(BM_TranslateKnownKey);

void BM_TranslateMissingKey(benchmark::State& state) {
    const auto& lang = shipped();
    for (auto _ : state) benchmark::DoNotOptimize(lang.Translate("no_such_key"));
}
BENCHMARK(BM_TranslateMissingKey);

// The nine team colour names in the three languages, as the lobby builds them.
void BM_FindTeamColoursInEveryLanguage(benchmark::State& state) {
    const auto& lang = shipped();
    const std::vector<const char*> colours = {"Pink",   "Blue",   "Green", "Red",   "Gold",
                                              "Orange", "Purple", "Brown", "Cobalt"};
    for (auto _ : state) {
        for (std::string_view code : domino::kLanguages)
            for (const char* key : colours) benchmark::DoNotOptimize(lang.Find(key, code));
    }
}
BENCHMARK(BM_FindTeamColoursInEveryLanguage);

}  // namespace
