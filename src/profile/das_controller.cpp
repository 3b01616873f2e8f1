#include "profile/das_controller.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <random>

#include "platform/engine/engine.h"
#include "platform/picture_image.h"
#include "profile/corvalix_config_data.h"
#include "profile/default_avatar.h"

namespace domino {

DasController* DasController::Instance = nullptr;

namespace {
constexpr const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

int defaultRandomRange(int min, int max) {
    static std::mt19937 engine{std::random_device{}()};
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(engine);
}

// "^Guest\..*$", compiled once.
struct GuestPattern {
    pcre2_code* code = nullptr;
    GuestPattern() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const char pattern[] = "^Guest\\..*$";
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0,
                             &error, &offset, nullptr);
    }
    ~GuestPattern() { pcre2_code_free(code); }
};
}  // namespace

DasController::DasController()
    : randomRange(defaultRandomRange), loadDefaultAvatar([] { return drawGenericLocalAvatar(); }) {
    restForever();
}

DasController::~DasController() {
    if (Instance == this) Instance = nullptr;
}

std::string DasController::makeGuestName(const RandomRange& random) {
    std::string name = "Guest ";
    while (name.size() < 9) name += kLetters[random(0, 52)];
    return name;
}

bool DasController::matchesGuestPattern(const std::string& player) {
    static const GuestPattern pattern;
    if (!pattern.code) return false;
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(pattern.code, nullptr);
    // Byte-wise: any text after the full stop matches, valid UTF-8 or not.
    const int rc = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(player.data()),
                               player.size(), 0, 0, match, nullptr);
    pcre2_match_data_free(match);
    return rc >= 0;
}

void DasController::Awake() {
    if (!Instance) {
        Instance = this;
    } else if (Instance != this && destroyObject) {
        destroyObject();
    }
    Guest = false;
    auto profile = corvalixConfigData::readData();
    das = ClientConfig();
    if (profile) {
        restore(*profile);
    } else {
        makeGuestProfile();
    }
}

void DasController::restore(const corvalixConfig& p) {
    ClientConfig& d = das;
#define DOMINO_CONFIG_RESTORE(type, name, init, file, back, shown) \
    DOMINO_CONFIG_IF_RESTORED_##back(d.name = p.name;)
    DOMINO_CONFIG_FIELDS(DOMINO_CONFIG_RESTORE)
#undef DOMINO_CONFIG_RESTORE
    // The session members start afresh. The profile may come from another
    // machine or an older client that always wrote "android": the device is
    // the one running now.
    d.device = ClientConfig::runningPlatform();
    d.state = 0;
    d.csrf.reset();
    d.online = false;
    d.reconnect = false;
    d.seat = 0;
    d.stats.reset();

    // The token comes from the credential store; one an older file still
    // holds is moved there and the file rewritten without it.
    bool moved = false;
    d.AuthToken = corvalixConfigData::restoreAuthToken(p, moved);
    if (moved) {
        try {
            saveProfile();
        } catch (const std::exception& e) {
            corvalixConfigData::log(std::string("Exception: ") + e.what());
        }
    }

    if (d.player && matchesGuestPattern(*d.player)) {
        Guest = true;
        corvalixConfigData::deleteData();
    }
}

void DasController::makeGuestProfile() {
    das.applyGuestDefaults();
    const std::string guest = makeGuestName(randomRange);
    das.name = guest;
    das.player = guest;
    das.local_picture = ClientConfig::textureEncode(loadDefaultAvatar());
    // A profile that cannot be written must not stop the game from starting:
    // the session goes on with the record in memory.
    try {
        saveProfile();
    } catch (const std::exception& e) {
        corvalixConfigData::log(std::string("Exception: ") + e.what());
    }
}

void DasController::awake() {
    engine::Engine& e = engine();
    engine::GameObject* object = &gameObject();
    // The holder's object lives across scene loads; a duplicate's is destroyed.
    e.dontDestroyOnLoad(object);
    destroyObject = [&e, object] { e.destroy(object); };
    randomRange = [&e](int min, int max) { return e.random().range(min, max); };
    loadDefaultAvatar = [&e] {
        if (auto picture = e.resources().picture(kGenericLocalAvatarPath);
            picture && !picture->empty())
            return toImage(*picture);
        return drawGenericLocalAvatar();
    };
    Awake();
}

void registerProfileBehaviours() {
    engine::registerComponentType<DasController>("DasController");
}

void DasController::saveProfile() const {
    corvalixConfigData::saveData(corvalixConfig(das));
}

DasController& DasController::ensureInstance(RandomRange guestNames) {
    if (!Instance) {
        // Lives to the end of the process, like the holder's scene object.
        static std::unique_ptr<DasController> made;
        made = std::make_unique<DasController>();
        if (guestNames) made->randomRange = std::move(guestNames);
        made->Awake();
    }
    return *Instance;
}

}  // namespace domino
