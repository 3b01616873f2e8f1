#include "profile/profile_json.h"

#include <algorithm>
#include <exception>
#include <string>

namespace domino {

namespace {
nlohmann::ordered_json text(const NullableString& s) {
    return s ? nlohmann::ordered_json(*s) : nlohmann::ordered_json(nullptr);
}
nlohmann::ordered_json secret(const NullableString& s) {
    return s ? nlohmann::ordered_json(kMaskedSecret) : nlohmann::ordered_json(nullptr);
}
// A picture stored as Base64 is shown by its size and the first characters,
// not whole.
nlohmann::ordered_json picture(const NullableString& s) {
    if (!s) return nullptr;
    std::string size = "not a picture";
    try {
        const Image image = ClientConfig::textureDecode(*s);
        if (!image.empty()) size = std::to_string(image.width) + "x" + std::to_string(image.height);
    } catch (const std::exception&) {
    }
    const std::size_t shown = std::min<std::size_t>(s->size(), kPicturePrefix);
    return size + " picture, " + std::to_string(s->size()) +
           " characters of Base64: " + s->substr(0, shown) + (shown < s->size() ? "..." : "");
}

template <typename T>
nlohmann::ordered_json record(const std::optional<T>& r) {
    if (!r) return nullptr;
    nlohmann::json j = *r;
    return nlohmann::ordered_json::parse(
        j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
}  // namespace

nlohmann::ordered_json describeConfig(const ClientConfig& c) {
    nlohmann::ordered_json j;
    j["utidt"] = text(c.utidt);
    j["name"] = text(c.name);
    j["player"] = text(c.player);
    j["partner"] = text(c.partner);
    j["team"] = text(c.team);
    j["oldTeam"] = text(c.oldTeam);
    j["table"] = text(c.table);
    j["oldTable"] = text(c.oldTable);
    j["color"] = text(c.color);
    j["country"] = text(c.country);
    j["ddupit"] = text(c.ddupit);
    j["rules"] = text(c.rules);
    j["oldRules"] = text(c.oldRules);
    j["remote_picture"] = text(c.remote_picture);
    j["local_picture"] = picture(c.local_picture);
    j["tblid"] = text(c.tblid);
    j["asplayer"] = text(c.asplayer);
    j["state"] = c.state;
    j["csrf"] = secret(c.csrf);
    j["loop"] = c.loop;
    j["position"] = c.position;
    j["global_rank"] = c.global_rank;
    j["experience_points"] = c.experience_points;
    j["current_level"] = c.current_level;
    j["coins_balance"] = c.coins_balance;
    j["offline_coins_balance"] = c.offline_coins_balance;
    j["alert"] = text(c.alert);
    j["online"] = c.online;
    j["music"] = c.music;
    j["sound"] = c.sound;
    j["matcolor"] = text(c.matcolor);
    j["language"] = text(c.language);
    j["reconnect"] = c.reconnect;
    j["otherteam"] = text(c.otherteam);
    j["entry_bet"] = c.entry_bet;
    j["privategame"] = c.privategame;
    j["seat"] = c.seat;
    j["customRules"] = record(c.customRules);
    j["oldCustomRules"] = record(c.oldCustomRules);
    j["stats"] = record(c.stats);
    j["AuthToken"] = secret(c.AuthToken);
    j["externalId"] = text(c.externalId);
    j["auth_type"] = text(c.auth_type);
    j["version"] = text(c.version);
    j["needUpdate"] = c.needUpdate;
    j["ads_enabled"] = c.ads_enabled;
    j["device"] = text(c.device);
    j["host"] = text(c.host);
    j["proto"] = text(c.proto);
    j["port"] = text(c.port);
    j["wsproto"] = text(c.wsproto);
    j["wsport"] = text(c.wsport);
    return j;
}

}  // namespace domino
