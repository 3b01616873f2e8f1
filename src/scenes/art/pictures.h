#pragma once
// The game's pictures, all drawn by code at start-up: pip faces, avatars,
// flags, button icons, panel pictures and the logo. Each has a resource path
// ("Images/Die3", "Images/fl/MX", "ColorfulButtons/SoundOn", ...).
#include <optional>
#include <string>
#include <vector>

#include "scenes/art/canvas.h"

namespace domino::art {

// Every path drawPicture knows, in a stable order.
const std::vector<std::string>& picturePaths();

// Draws the picture with that resource path; nullopt for an unknown path.
std::optional<Canvas> drawPicture(const std::string& path);

// The single generators, for callers that want a size of their own.
Canvas drawPipFace(int pips, int size = 128);
Canvas drawAvatar(int index, int size = 128);                    // 0..19 the generic avatars
Canvas drawLocalAvatar(int size = 128);                          // the local player's default
Canvas drawSeatAvatar(const std::string& seat, int size = 128);  // "eP", "nP", "wP"
// A flag by its code: the twelve countries of the selector, "US", "BR",
// the rule-set keys ("FID", "MX", "VE", "CO", "UN", "CUSTOM"); any other
// code, and "_unknown", gives the unknown flag.
Canvas drawFlag(const std::string& code, int width = 96, int height = 64);
Canvas drawLogo(int width = 512, int height = 256);

// The mat colours the colour button cycles through, by their icon name
// ("GreenColor", ...), and the seven colour names in that order.
struct MatColour {
    const char* name;
    const char* icon;
    Rgba colour;
};
const std::vector<MatColour>& matColours();

// The flag codes drawn (countries of the selector, the extra codes and
// the rule-set keys).
const std::vector<std::string>& flagCodes();

}  // namespace domino::art
