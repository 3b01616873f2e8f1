#pragma once
// The game's sounds, synthesised by code at start-up: short effects (deal,
// pass, tile placed, refused, dropped, popping up, buttons, dialogs, panel
// open/close, round end, winner, cancel) and the background music loop.
// Each is a mono 16-bit buffer with a resource path ("Sounds/deal", ...).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace domino::sounds {

constexpr int kSampleRate = 22050;

struct Pcm {
    int sampleRate = kSampleRate;
    std::vector<std::int16_t> samples;  // mono
    double seconds() const { return static_cast<double>(samples.size()) / sampleRate; }
};

// Every sound path synthesise() knows, in a stable order.
const std::vector<std::string>& soundPaths();

// The buffer for a sound path; nullopt for an unknown one. The same path
// always gives the same samples (the noise comes from a fixed seed).
std::optional<Pcm> synthesise(const std::string& path);

// The resource paths, for the scene's sound sources.
namespace path {
inline constexpr const char* deal = "Sounds/deal";
inline constexpr const char* pass = "Sounds/pass";
inline constexpr const char* ending = "Sounds/ending";
inline constexpr const char* button = "Sounds/button";
inline constexpr const char* winner = "Sounds/winner";
inline constexpr const char* loser = "Sounds/loser";
inline constexpr const char* music = "Sounds/music";
inline constexpr const char* playerLabel = "Sounds/playerLabel";
inline constexpr const char* cancel = "Sounds/cancel";
inline constexpr const char* panelOpen = "Sounds/panelOpen";
inline constexpr const char* panelClose = "Sounds/panelClose";
inline constexpr const char* tilePlace = "Sounds/tilePlace";
inline constexpr const char* tileWrong = "Sounds/tileWrong";
inline constexpr const char* tileDrop = "Sounds/tileDrop";
inline constexpr const char* tilePop = "Sounds/tilePop";
inline constexpr const char* dialog = "Sounds/dialog";
inline constexpr const char* arrow = "Sounds/arrow";
}  // namespace path

}  // namespace domino::sounds
