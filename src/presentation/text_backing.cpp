#include "presentation/text_backing.h"

#include <algorithm>

namespace domino {

namespace {

// UTF-8 characters of a text.
std::size_t characters(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void TextBacking::start() {
    text_ = gameObject().getComponent<engine::Text>();
    auto* own = gameObject().getComponent<engine::RectTransform>();
    engine::GameObject* parent = gameObject().parent();
    if (!text_ || !own || !parent) return;
    engine::GameObject* plate = engine().createObject(gameObject().name() + " Backing", parent);
    plate->addComponent<engine::RectTransform>()->sizeDelta = {0, 0};
    auto* image = plate->addComponent<engine::Image>();
    image->color = engine::Color{0.03f, 0.05f, 0.04f, 0.94f};
    image->raycastTarget = false;
    image->setEnabled(false);
    // Drawn before the text, so under it.
    const auto& siblings = parent->children();
    const auto at = std::find(siblings.begin(), siblings.end(), &gameObject()) - siblings.begin();
    plate->setSiblingIndex(static_cast<int>(at));
    plate_ = plate;
}

void TextBacking::update() {
    if (!plate_ || !text_) return;
    auto* image = plate_->getComponent<engine::Image>();
    auto* rt = plate_->getComponent<engine::RectTransform>();
    auto* own = gameObject().getComponent<engine::RectTransform>();
    if (!image || !rt || !own) return;
    const bool shown = !text_->text.empty() && text_->enabled() && gameObject().activeInHierarchy();
    image->setEnabled(shown);
    if (!shown) return;
    // As wide as the text with a margin (a generous guess at the glyphs'
    // width), never wider than the text's own rect.
    const float guess = static_cast<float>(characters(text_->text)) * text_->fontSize * 0.66f + 28;
    rt->anchorMin = own->anchorMin;
    rt->anchorMax = own->anchorMax;
    rt->pivot = own->pivot;
    rt->anchoredPosition = own->anchoredPosition;
    rt->sizeDelta = {std::min(own->sizeDelta.x, guess), own->sizeDelta.y};
}

}  // namespace domino
