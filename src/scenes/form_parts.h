#pragma once
// The parts the interface's forms and dialogs are built of (fields,
// buttons, switches, texts placed by their centres), for the templates that
// build them in code.
#include <string>

#include "platform/engine/engine.h"

namespace domino::form {

using engine::Color;
using engine::GameObject;
using engine::TextAnchor;
using engine::Vec2;

constexpr Color kFieldBack{0.16f, 0.18f, 0.26f, 1};
constexpr Color kButtonBack{0.1f, 0.1f, 0.15f, 0.9f};
constexpr Color kPanelBack{0.1f, 0.12f, 0.18f, 0.97f};
constexpr Color kShade{0, 0, 0, 0.55f};
constexpr Color kPlaceholder{1, 1, 1, 0.45f};

// A child placed by its centre relative to the parent's centre.
inline GameObject* node(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    GameObject* o = parent.engine().createObject(name, &parent);
    auto* rt = o->addComponent<engine::RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
}

inline GameObject* stretched(GameObject& parent, const std::string& name) {
    GameObject* o = parent.engine().createObject(name, &parent);
    o->addComponent<engine::RectTransform>()->stretch();
    return o;
}

inline engine::Text* text(GameObject& o, int fontSize,
                          TextAnchor align = TextAnchor::MiddleCenter) {
    auto* t = o.addComponent<engine::Text>();
    t->fontSize = fontSize;
    t->alignment = align;
    t->bestFit = true;
    t->minFontSize = 9;
    return t;
}

inline engine::Text* textNode(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                              int fontSize, TextAnchor align = TextAnchor::MiddleCenter) {
    return text(*node(parent, name, at, size), fontSize, align);
}

inline engine::Image* image(GameObject& o, Color c, bool hit = true) {
    auto* i = o.addComponent<engine::Image>();
    i->color = c;
    i->raycastTarget = hit;
    return i;
}

// An input field with its child texts "Text" and "Placeholder".
inline GameObject* inputField(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                              int fontSize) {
    GameObject* o = node(parent, name, at, size);
    image(*o, kFieldBack);
    const Vec2 inner{size.x - 12, size.y - 4};
    textNode(*o, "Placeholder", {0, 0}, inner, fontSize, TextAnchor::MiddleLeft)->color =
        kPlaceholder;
    textNode(*o, "Text", {0, 0}, inner, fontSize, TextAnchor::MiddleLeft);
    // Last, so that it finds its texts when it wakes.
    o->addComponent<engine::InputField>();
    return o;
}

inline GameObject* button(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                          const std::string& textName, int fontSize) {
    GameObject* o = node(parent, name, at, size);
    image(*o, kButtonBack);
    o->addComponent<engine::Button>();
    textNode(*o, textName, {0, 0}, {size.x - 8, size.y - 4}, fontSize);
    return o;
}

// A switch drawn as a box that shows its "Checkmark" when on, with its
// label (none for an empty name) on the left.
inline GameObject* toggle(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                          const std::string& labelName) {
    GameObject* o = node(parent, name, at, size);
    o->addComponent<engine::Toggle>();
    const float box = size.y - 8;
    GameObject* back = node(*o, "Background", {size.x / 2 - box / 2 - 4, 0}, {box, box});
    image(*back, kFieldBack);
    GameObject* mark = node(*o, "Checkmark", {size.x / 2 - box / 2 - 4, 0}, {box - 8, box - 8});
    image(*mark, Color{0.3f, 0.85f, 0.4f, 1}, false);
    if (!labelName.empty())
        textNode(*o, labelName, {-box / 2 - 6, 0}, {size.x - box - 16, size.y}, 14,
                 TextAnchor::MiddleLeft);
    return o;
}

}  // namespace domino::form
