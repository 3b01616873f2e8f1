// The profile tab ("Prefabs/ProfileForm", under the tab's content) and an
// entry of its avatar selector ("Prefabs/Avatar"): the objects
// src/ui/profile.cpp finds by name and fills.
#include "scenes/profile_objects.h"

#include <string>

#include "platform/engine/engine.h"
#include "scenes/form_parts.h"

namespace domino {

namespace {

using namespace form;

constexpr Color kHeading{0.83f, 0.69f, 0.22f, 1};
constexpr Color kLabel{0.75f, 0.78f, 0.85f, 1};
constexpr Color kSelectorBack{0.1f, 0.12f, 0.18f, 1};

// The statistics, label and value, in their order down the right column.
constexpr std::pair<const char*, const char*> kStatistics[] = {
    {"WalletLabel", "TextWallet"},
    {"XperienceLabel", "TextXperience"},
    {"GlobalRankingLabel", "TextGlobalRanking"},
    {"GameLevelLabel", "TextGameLevel"},
    {"GamesPlayedLabel", "GamesPlayedText"},
    {"GamesWonLabel", "GamesWonText"},
    {"GamesLostLabel", "GamesLostText"},
    {"GamesAbandonedLabel", "GamesAbandonedText"},
    {"ZapatosWonLabel", "ZapatosWonText"},
    {"ZapatosLostLabel", "ZapatosLostText"},
    {"AverageTimeLabel", "AverageTimeText"},
};

// A picture button: `name` with its picture in "AvatarMask/RawImage"
// (avatars) or on itself (flags).
GameObject* pictureButton(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                          bool masked) {
    GameObject* o = node(parent, name, at, size);
    image(*o, masked ? kFieldBack : Color::white());
    o->addComponent<engine::Button>();
    if (masked) {
        GameObject* mask = node(*o, "AvatarMask", {0, 0}, {size.x - 6, size.y - 6});
        image(*node(*mask, "RawImage", {0, 0}, {size.x - 6, size.y - 6}), Color::white(), false);
    }
    return o;
}

// A selector laid over the whole tab (opaque, so the numbers do not show
// through), shown while its animator's "open" is set.
GameObject* selector(GameObject& parent, const std::string& name) {
    GameObject* o = node(parent, name, {0, 0}, {784, 464});
    image(*o, kSelectorBack);
    o->addComponent<engine::Animator>()->setBool("open", false);
    return o;
}

void buildProfileForm(GameObject& root) {
    root.setName("Profile");
    root.addComponent<engine::RectTransform>()->stretch();
    GameObject* canvas = stretched(root, "Canvas");

    GameObject* top = node(*canvas, "Top", {0, 206}, {760, 44});
    textNode(*top, "TextName", {-190, 0}, {370, 38}, 24, TextAnchor::MiddleLeft)->bold = true;
    textNode(*top, "TextStatus", {190, 0}, {370, 30}, 15, TextAnchor::MiddleRight)->color = kLabel;

    // Left: who the player is.
    GameObject* bottom = node(*canvas, "Bottom", {-200, -30}, {340, 380});
    GameObject* ranking = stretched(*bottom, "Ranking");
    pictureButton(*ranking, "Avatar", {-50, 110}, {140, 140}, true);
    pictureButton(*ranking, "Flag", {95, 110}, {66, 44}, false);
    GameObject* nickname = inputField(*ranking, "Nickname", {0, -10}, {320, 38}, 16);
    textNode(*nickname, "NicknameLabel", {0, 32}, {320, 22}, 14, TextAnchor::MiddleLeft)->color =
        kLabel;
    textNode(*ranking, "TextRanking", {0, -70}, {320, 28}, 17)->color = kHeading;
    textNode(*ranking, "TextRank", {0, -108}, {320, 40}, 30)->bold = true;
    textNode(*ranking, "TextReference", {0, -165}, {320, 22}, 12)->color = kLabel;

    // Right: the numbers.
    GameObject* numbers = node(*canvas, "Statistics", {190, -30}, {390, 380});
    engine::Text* title = textNode(*numbers, "TextStatistics", {0, 172}, {380, 30}, 18);
    title->bold = true;
    title->color = kHeading;
    float y = 136;
    for (const auto& [label, value] : kStatistics) {
        textNode(*numbers, label, {-55, y}, {270, 26}, 14, TextAnchor::MiddleLeft)->color = kLabel;
        textNode(*numbers, value, {135, y}, {110, 26}, 15, TextAnchor::MiddleRight);
        y -= 30;
    }

    // The selectors, over the rest while open.
    GameObject* flags = selector(*canvas, "FlagSelector");
    for (int i = 0; i < 12; ++i)
        pictureButton(
            *flags, "Flag" + std::to_string(i),
            {-150.0f + 100 * static_cast<float>(i % 4), 66.0f - 66 * static_cast<float>(i / 4)},
            {78, 52}, false);
    // Filled with "Prefabs/Avatar" entries the first time the tab is filled.
    selector(*canvas, "AvatarSelector");
}

void buildAvatarEntry(GameObject& root) {
    // Smaller than the selector's grid step, so the entries stand apart.
    root.addComponent<engine::RectTransform>()->sizeDelta = {76, 76};
    image(root, kFieldBack);
    root.addComponent<engine::Button>();
    GameObject* mask = node(root, "AvatarMask", {0, 0}, {68, 68});
    image(*node(*mask, "RawImage", {0, 0}, {68, 68}), Color::white(), false);
}

}  // namespace

void registerProfileTemplates(engine::Resources& resources) {
    resources.registerTemplate("Prefabs/ProfileForm", buildProfileForm);
    resources.registerTemplate("Prefabs/Avatar", buildAvatarEntry);
}

}  // namespace domino
