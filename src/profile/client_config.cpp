/*
 * Fills the client's configuration record and converts parts of it: server address fields into
 * address strings, and pictures into text and back. Construction sets the server address over the
 * initial values, and applyGuestDefaults later overwrites only the fields of a guest profile.
 */
#include "profile/client_config.h"

#include "platform/base64.h"
#include "platform/image_codec.h"
#include "profile/server_address.h"

namespace domino {

ClientConfig::ClientConfig() {
    assignServerAddress(*this, configuredServerAddress());
}

// Wallet, level, session ticket and server address are not touched, so they keep what the record
// held before.
void ClientConfig::applyGuestDefaults() {
    partner = "";
    team = "Glod";
    oldTeam = "Glod";
    table = "Corvalix";
    oldTable = "Corvalix";
    color = "purple";
    country = "MX";
    rules = "FID";
    oldRules = "FID";
    remote_picture = "img/spool/genericP30.jpg";
    state = 0;
    alert = "";
    online = false;
    music = true;
    sound = true;
    matcolor = "Green";
    language = "en";
    reconnect = false;
    otherteam = "";
    entry_bet = 0;
    privategame = false;
    seat = 0;
    version = "v1.0.0";
    needUpdate = false;
    ads_enabled = 1;
    device = runningPlatform();
}

// The platform is chosen when compiling. Android must be tested before Linux, because Android
// builds define __linux__ too.
std::string ClientConfig::runningPlatform() {
#if defined(__ANDROID__)
    return "android";
#elif defined(__APPLE__)
    return "macos";
#elif defined(_WIN32)
    return "windows";
#elif defined(__linux__)
    return "linux";
#elif defined(__FreeBSD__)
    return "freebsd";
#else
    return "unknown";
#endif
}

std::string ClientConfig::webAddress() const {
    // A null part counts as empty while the separators stay, so a record with no address gives
    // ":/".
    return proto.value_or("") + host.value_or("") + ":" + port.value_or("") + "/";
}

std::string ClientConfig::serverAddress() const {
    return wsproto.value_or("") + host.value_or("") + ":" + wsport.value_or("");
}

std::string ClientConfig::textureEncode(const Image& picture) {
    std::string text = base64Encode(encodeJpeg(picture, 100));
    while (text.size() % 4 != 0) text += '=';
    return text;
}

Image ClientConfig::textureDecode(std::string text) {
    while (text.size() % 4 != 0) text += '=';
    const std::vector<std::uint8_t> bytes = base64Decode(text);
    Image picture(512, 512);
    // Every fourth byte from index 3 is a pixel's alpha, so the fallback picture is opaque.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    // A decoded picture replaces the fallback whole, its size included.
    if (auto loaded = decodeImage(bytes)) picture = std::move(*loaded);
    return picture;
}

}  // namespace domino
