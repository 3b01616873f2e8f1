/*
 * Keeps a dark plate under a text by creating a sibling object once in start and copying the
 * text's rectangle to it in update. What the plate should look like is worked out in wanted and
 * compared with its present state in shows. Both update and restsUntil rely on wanted, so a frame
 * is asked for only when plate and text differ.
 */
#include "presentation/text_backing.h"

#include <algorithm>

namespace domino {

namespace {

// UTF-8 characters of a text.
std::size_t characters(const std::string& s) {
    // Continuation bytes have the top bits 10 and are not counted, so a two-byte "é" counts as
    // one.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void TextBacking::start() {
    text_ = gameObject().getComponent<engine::Text>();
    auto* own = gameObject().getComponent<engine::RectTransform>();
    engine::GameObject* parent = gameObject().parent();
    // Leaving here keeps the plate's references null, which update and restsUntil test before they
    // do anything.
    if (!text_ || !own || !parent) return;
    engine::GameObject* plate = engine().createObject(gameObject().name() + " Backing", parent);
    auto* rect = plate->addComponent<engine::RectTransform>();
    rect->sizeDelta = {0, 0};
    auto* image = plate->addComponent<engine::Image>();
    image->color = engine::Color{0.03f, 0.05f, 0.04f, 0.94f};
    image->raycastTarget = false;
    // Hidden and of zero size until the first update places it.
    image->setEnabled(false);
    // Drawn before the text, so under it.
    const auto& siblings = parent->children();
    const auto at = std::find(siblings.begin(), siblings.end(), &gameObject()) - siblings.begin();
    plate->setSiblingIndex(static_cast<int>(at));
    plate_ = plate;
    plateImage_ = image;
    plateRect_ = rect;
    ownRect_ = own;
}

TextBacking::Wanted TextBacking::wanted(const Parts& p) const {
    Wanted w;
    w.shown = !text_->text.empty() && text_->enabled() && gameObject().activeInHierarchy();
    // The geometry stays at its defaults here, as neither shows nor update reads it for a hidden
    // plate.
    if (!w.shown) return w;
    // As wide as the text with a margin (a generous guess at the glyphs'
    // width), never wider than the text's own rect.
    const float guess = static_cast<float>(characters(text_->text)) * text_->fontSize * 0.66f + 28;
    w.anchorMin = p.own->anchorMin;
    w.anchorMax = p.own->anchorMax;
    w.pivot = p.own->pivot;
    w.anchoredPosition = p.own->anchoredPosition;
    // Ten characters at size 20 give 10 x 20 x 0.66 + 28 = 160; a rect 200 wide gets a plate of
    // 160, one 120 wide a plate of 120.
    w.sizeDelta = {std::min(p.own->sizeDelta.x, guess), p.own->sizeDelta.y};
    return w;
}

bool TextBacking::shows(const Parts& p, const Wanted& w) {
    if (p.image->enabled() != w.shown) return false;
    if (!w.shown) return true;
    const engine::RectTransform& rt = *p.plate;
    return rt.anchorMin == w.anchorMin && rt.anchorMax == w.anchorMax && rt.pivot == w.pivot &&
           rt.anchoredPosition == w.anchoredPosition && rt.sizeDelta == w.sizeDelta;
}

double TextBacking::restsUntil() const {
    // A put-off frame must not ask for another by itself, or putting it off would gain nothing.
    if (lagging_) return kRestsForever;
    const Parts p = parts();
    if (!p.image || !p.plate || !p.own || !text_) return kRestsForever;
    return shows(p, wanted(p)) ? kRestsForever : 0;
}

void TextBacking::update() {
    // Cleared before the null check, so the lagging state ends even when the plate is gone.
    lagging_ = false;
    const Parts p = parts();
    if (!p.image || !p.plate || !p.own || !text_) return;
    const Wanted w = wanted(p);
    p.image->setEnabled(w.shown);
    if (!w.shown) return;
    p.plate->anchorMin = w.anchorMin;
    p.plate->anchorMax = w.anchorMax;
    p.plate->pivot = w.pivot;
    p.plate->anchoredPosition = w.anchoredPosition;
    p.plate->sizeDelta = w.sizeDelta;
}

}  // namespace domino
