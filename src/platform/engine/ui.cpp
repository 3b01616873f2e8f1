/*
 * Implements the interface components: rectangles computed from anchors, settings read from JSON,
 * and controls that turn clicks, typing and scrolling into stored state and events. The notifying
 * setters of the controls and lists bring a value into range where it has one, compare it with the
 * stored one, store it and then fire, so listeners see the new state and an unchanged value stays
 * silent. configure() and the WithoutNotify setters store without firing. awake() finds the child
 * objects a control works with by name, unless they are already set.
 */
#include "platform/engine/ui.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/json_props.h"

namespace domino::engine {

namespace {
// Matches the exact, case-sensitive name. Text::configure passes its current alignment as the
// fallback, so a missing or unknown name changes nothing.
TextAnchor parseAnchor(const std::string& s, TextAnchor fallback) {
    static const std::pair<const char*, TextAnchor> names[] = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
    for (const auto& [n, a] : names)
        if (s == n) return a;
    return fallback;
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
std::string cutUtf8(std::string s, std::size_t limit) {
    if (limit == 0 || s.size() <= limit) return s;
    // s[n] is the first byte to be cut off. While it is a continuation byte (10xxxxxx), the cut
    // falls inside a character and moves back to its lead byte. For "aé" (61 C3 A9) and limit 2,
    // s[2] is A9, so n becomes 1 and "a" remains.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}
}  // namespace

// --- RectTransform ------------------------------------------------------------

Rect RectTransform::screenRect(Vec2 screenSize) const {
    // The screen is the base unless an ancestor has a RectTransform; ancestors without one are
    // passed over. The nearest one works out its own rectangle the same way, and nothing is
    // cached, so a change higher up shows at the next call.
    Rect parentRect{0, 0, screenSize.x, screenSize.y};
    for (GameObject* p = gameObject().parent(); p; p = p->parent())
        if (auto* prt = p->getComponent<RectTransform>()) {
            parentRect = prt->screenRect(screenSize);
            break;
        }
    // Under a parent whose transform is scaled, an element moved through
    // its transform (a seat label on its way to a table position) is offset
    // by that position in the parent's units: the scale says how many
    // interface units one of them is. Elsewhere only anchoredPosition places
    // an element.
    Vec2 moved{};
    // Only the direct parent counts here. With a parent scale of 100, a local position of (1.5, 2)
    // adds (150, 200); with a scale of 1 on both axes the local position is ignored.
    if (GameObject* p = gameObject().parent()) {
        Vec3 unit = p->transform().localScale();
        Vec3 lp = transform().localPosition();
        if (unit.x != 1 || unit.y != 1) moved = {lp.x * unit.x, lp.y * unit.y};
    }
    // The span is zero on an axis where both anchors meet, and sizeDelta is then the whole size.
    // In an 800 x 600 parent at the origin, the default anchors, pivot and size put the pivot at
    // (400, 300) and give the rectangle (350, 250, 100, 100).
    Vec2 span{(anchorMax.x - anchorMin.x) * parentRect.width,
              (anchorMax.y - anchorMin.y) * parentRect.height};
    Vec2 size = span + sizeDelta;
    Vec2 anchorLo{parentRect.x + anchorMin.x * parentRect.width,
                  parentRect.y + anchorMin.y * parentRect.height};
    // The pivot is placed within the anchors' span, then the lower-left corner is found by
    // stepping back by the pivot's share of the final size. Stretched over 800 x 600 with a
    // sizeDelta of (-20, -20), the result is 780 x 580 at (10, 10), an even margin.
    Vec2 pivotPos = anchorLo + Vec2{span.x * pivot.x, span.y * pivot.y} + anchoredPosition + moved;
    return {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
}

void RectTransform::place(Vec2 pos, Vec2 size) {
    anchorMin = anchorMax = pivot = {0, 0};
    anchoredPosition = pos;
    sizeDelta = size;
}

void RectTransform::stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

void RectTransform::configure(const nlohmann::json& p) {
    Component::configure(p);
    readProp(p, "anchorMin", anchorMin);
    readProp(p, "anchorMax", anchorMax);
    readProp(p, "pivot", pivot);
    readProp(p, "position", anchoredPosition);
    readProp(p, "size", sizeDelta);
    // Handled last, so a true "stretch" overrides the anchors, pivot, position and size given in
    // the same entry.
    if (auto it = p.find("stretch"); it != p.end() && it->is_boolean() && it->get<bool>())
        stretch();
}

void Canvas::configure(const nlohmann::json& p) {
    Component::configure(p);
    readProp(p, "sortingOrder", sortingOrder);
}

void Graphic::configure(const nlohmann::json& p) {
    Component::configure(p);
    readProp(p, "color", color);
    readProp(p, "raycastTarget", raycastTarget);
}

void Text::configure(const nlohmann::json& p) {
    Graphic::configure(p);
    readProp(p, "text", text);
    readProp(p, "fontSize", fontSize);
    readProp(p, "bold", bold);
    readProp(p, "bestFit", bestFit);
    readProp(p, "minFontSize", minFontSize);
    readProp(p, "outline", outline);
    readProp(p, "outlineColor", outlineColor);
    std::string a;
    readProp(p, "alignment", a);
    alignment = parseAnchor(a, alignment);
}

// Runs the maker at once and keeps a copy of its result, which rebuild() needs to notice later
// writes to `text`. An empty maker clears the text.
void Text::setMade(std::function<std::string()> make) {
    make_ = std::move(make);
    text = make_ ? make_() : std::string();
    madeText_ = text;
}

bool Text::rebuild() {
    if (!make_) return false;
    // A text that differs from the last made one was written directly, so the maker is dropped for
    // good. Writing the very same string goes unnoticed and the maker stays.
    if (text != madeText_) {
        make_ = nullptr;
        return false;
    }
    text = make_();
    madeText_ = text;
    return true;
}

bool Image::setSprite(const std::string& path) {
    // Assigned before the check, so a failed load does not leave the previous sprite showing.
    sprite = engine().resources().sprite(path);
    return sprite.valid();
}

void Image::setPicture(PicturePtr picture, std::string path) {
    // The picture is used as given; `path` is stored with it and not looked up.
    sprite = Sprite{std::move(path), std::move(picture)};
}

void Image::configure(const nlohmann::json& p) {
    Graphic::configure(p);
    std::string path;
    readProp(p, "sprite", path);
    // Both keys fill the same path, so "picture" wins when both are given. With neither, the
    // current sprite stays.
    readProp(p, "picture", path);
    if (!path.empty()) setSprite(path);
    readProp(p, "fillAmount", fillAmount);
    readProp(p, "preserveAspect", preserveAspect);
}

// --- controls -----------------------------------------------------------------

void Selectable::configure(const nlohmann::json& p) {
    Behaviour::configure(p);
    readProp(p, "interactable", interactable);
}

bool Button::click() {
    if (!usable()) return false;
    onClick.invoke();
    return true;
}

void Toggle::setIsOn(bool on) {
    // Besides sparing listeners, this ends the loop when two toggles set each other to the same
    // value from their listeners.
    if (isOn_ == on) return;
    isOn_ = on;
    onValueChanged.invoke(on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
}

bool Toggle::click() {
    if (!usable()) return false;
    setIsOn(!isOn_);
    return true;
}

void Toggle::configure(const nlohmann::json& p) {
    Selectable::configure(p);
    // Set directly, so loading a description fires no listener.
    readProp(p, "isOn", isOn_);
}

void InputField::awake() {
    if (!textComponent)
        if (GameObject* t = gameObject().find("Text")) textComponent = t->getComponent<Text>();
    if (!placeholder)
        if (GameObject* t = gameObject().find("Placeholder")) placeholder = t->getComponent<Text>();
    show();
}

// Has to follow each change of text_ to keep the child texts in step. Either child may be absent.
void InputField::show() {
    if (textComponent) textComponent->text = text_;
    if (placeholder) placeholder->setEnabled(text_.empty());
}

void InputField::setText(std::string text) {
    // Cut before comparing, so typing into a full field is no change: with limit 5, "hello" plus
    // "x" is cut back to "hello" and nothing fires.
    text = cutUtf8(std::move(text), characterLimit);
    if (text == text_) return;
    text_ = std::move(text);
    show();
    onValueChanged.invoke(text_);
}

void InputField::setTextWithoutNotify(std::string text) {
    text_ = cutUtf8(std::move(text), characterLimit);
    show();
}

void InputField::activate() {
    if (!usable() || focused_) return;
    focused_ = true;
    engine().setFocusedField(this);
}

void InputField::deactivate() {
    if (!focused_) return;
    // Cleared before the calls below, so a nested deactivate() returns at once and onEndEdit fires
    // once per edit.
    focused_ = false;
    // If another field has taken the keyboard meanwhile, clearing the engine's entry would take it
    // away from that field.
    if (engine().focusedField() == this) engine().setFocusedField(nullptr);
    onEndEdit.invoke(text_);
}

void InputField::typeText(std::string_view typed) {
    if (!focused_ || !usable()) return;
    // Goes through setText so that the limit, the child texts and the event are all handled there.
    setText(text_ + std::string(typed));
}

void InputField::backspace() {
    if (!focused_ || !usable() || text_.empty()) return;
    std::string t = text_;
    // Starts at the last byte and steps back to the lead byte of its character: in "aé", n goes
    // from 2 to 1 and "a" remains. One code point is removed, so a letter followed by a combining
    // mark loses just the mark.
    std::size_t n = t.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    t.resize(n);
    setText(std::move(t));
}

bool InputField::click() {
    if (!usable()) return false;
    // Does nothing when the field already has the focus; the click still counts as handled.
    activate();
    return true;
}

void InputField::configure(const nlohmann::json& p) {
    Selectable::configure(p);
    // Read as a signed number so that a negative limit means no limit instead of wrapping to a
    // huge size.
    int limit = static_cast<int>(characterLimit);
    readProp(p, "characterLimit", limit);
    characterLimit = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    readProp(p, "text", text_);
    // Comes after the limit is read, so the new limit applies, also to a text that was there
    // before.
    text_ = cutUtf8(text_, characterLimit);
}

void Dropdown::awake() {
    if (!captionText)
        if (GameObject* t = gameObject().find("Label")) captionText = t->getComponent<Text>();
    if (!captionImage) {
        GameObject* t = gameObject().find("Flag");
        // "Image" is tried only when there is no child named "Flag".
        if (!t) t = gameObject().find("Image");
        if (t) captionImage = t->getComponent<Image>();
    }
    refreshShownValue();
}

// Leaves the caption alone. After filling an empty list, call refreshShownValue() or
// setValueWithoutNotify(0): setValue(0) returns early because the value is already 0.
void Dropdown::addOption(std::string text, const std::string& imagePath) {
    Option o{std::move(text), {}};
    if (!imagePath.empty()) o.image = engine().resources().sprite(imagePath);
    options_.push_back(std::move(o));
}

void Dropdown::addOptions(std::vector<Option> options) {
    for (auto& o : options) options_.push_back(std::move(o));
}

// Fires no event, and the caption keeps its last text and picture, since refreshShownValue() does
// nothing for an empty list.
void Dropdown::clearOptions() {
    options_.clear();
    value_ = 0;
    expanded_ = false;
}

int Dropdown::clampValue(int v) const {
    // std::clamp needs its lower bound not above the upper one; an empty list would give 0 and -1.
    if (options_.empty()) return 0;
    return std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::setValue(int v) {
    v = clampValue(v);
    if (v == value_) return;
    value_ = v;
    refreshShownValue();
    onValueChanged.invoke(value_);
}

void Dropdown::setValueWithoutNotify(int v) {
    // Refreshes the caption even when the value is the same, unlike setValue.
    value_ = clampValue(v);
    refreshShownValue();
}

void Dropdown::refreshShownValue() {
    if (options_.empty() || value_ >= static_cast<int>(options_.size())) return;
    const Option& o = options_[static_cast<std::size_t>(value_)];
    if (captionText) captionText->text = o.text;
    if (captionImage) captionImage->sprite = o.image;
}

bool Dropdown::click() {
    if (!usable()) return false;
    expanded_ = !expanded_;
    if (expanded_) onOpened.invoke();
    return true;
}

bool Dropdown::choose(int index) {
    // An index outside the list is refused here, whereas setValue would clamp it.
    if (!usable() || index < 0 || index >= static_cast<int>(options_.size())) return false;
    // Closed first, so listeners of onValueChanged find the list closed. Picking the current
    // option closes it without an event.
    expanded_ = false;
    setValue(index);
    return true;
}

void Dropdown::configure(const nlohmann::json& p) {
    Selectable::configure(p);
    if (auto it = p.find("options"); it != p.end() && it->is_array()) {
        // A given list replaces the old one. Entries that are neither strings nor objects are
        // skipped.
        options_.clear();
        for (const auto& o : *it) {
            if (o.is_string())
                options_.push_back({o.get<std::string>(), {}});
            else if (o.is_object()) {
                std::string text, image;
                readProp(o, "text", text);
                readProp(o, "image", image);
                addOption(text, image);
            }
        }
    }
    readProp(p, "value", value_);
    // Clamped against the options read above: with three options, 7 becomes 2. With no options it
    // becomes 0, so a value for options added later by code has to be set after them.
    value_ = clampValue(value_);
}

// --- lists --------------------------------------------------------------------

void ScrollRect::awake() {
    if (!content) content = gameObject().find("Viewport/Content");
    if (!content) content = gameObject().find("Content");
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
    Vec2 next = position_;
    if (horizontal) next.x = clamp01(p.x);
    if (vertical) next.y = clamp01(p.y);
    // Compared after clamping, so pushing on past the end of the list fires nothing.
    if (next == position_) return;
    position_ = next;
    onValueChanged.invoke(position_);
}

void ScrollRect::scroll(float notches) {
    // The vertical axis wins when both scroll. Positive notches move towards the top, or towards
    // the left in a horizontal list: from y = 1 with a step of 0.1, -2 notches give 0.8.
    if (vertical)
        setVerticalNormalizedPosition(position_.y + notches * wheelStep);
    else if (horizontal)
        setHorizontalNormalizedPosition(position_.x - notches * wheelStep);
}

void ScrollRect::configure(const nlohmann::json& p) {
    Behaviour::configure(p);
    readProp(p, "horizontal", horizontal);
    readProp(p, "vertical", vertical);
    readProp(p, "wheelStep", wheelStep);
    Vec2 np = position_;
    readProp(p, "normalizedPosition", np);
    // Sets both axes, even one that does not scroll, and fires nothing.
    position_ = {clamp01(np.x), clamp01(np.y)};
}

void SnapScrollView::awake() {
    if (!content) content = gameObject().find("Content");
}

// The panel methods share this parent. Without a content object, each direct child of the view
// counts as a panel.
GameObject* SnapScrollView::holder() const {
    return content ? content.get() : &gameObject();
}

GameObject* SnapScrollView::addPanel(const std::string& templatePath) {
    return engine().instantiate(templatePath, holder());
}

void SnapScrollView::addPanel(GameObject* panel) {
    if (!panel || panel->destroyed()) return;
    // A panel that is already here just moves to the back, so adding it again makes no second
    // entry.
    if (panel->parent() != holder()) panel->setParent(holder(), false);
    panel->setAsLastSibling();
}

// Children marked as destroyed are left out, so page numbers and removePanel indices refer to this
// list and not to the raw child list.
std::vector<GameObject*> SnapScrollView::panels() const {
    std::vector<GameObject*> out;
    for (GameObject* c : holder()->children())
        if (!c->destroyed()) out.push_back(c);
    return out;
}

std::size_t SnapScrollView::panelCount() const {
    return panels().size();
}

void SnapScrollView::removePanel(std::size_t index) {
    auto list = panels();
    if (index >= list.size()) return;
    engine().destroy(list[index]);
    // `list` still counts the removed panel, hence minus 2. With three panels on page 2, last is 1
    // and the view moves to page 1. A page number still in range stays and fires nothing.
    int last = static_cast<int>(list.size()) - 2;
    if (page_ > last) goToPage(last < 0 ? 0 : last);
}

void SnapScrollView::removeAllPanels() {
    // panels() returns its own list, so destroying objects does not disturb the loop.
    for (GameObject* p : panels()) engine().destroy(p);
    goToPage(0);
}

void SnapScrollView::goToPage(int page) {
    int n = static_cast<int>(panelCount());
    // An empty view stays on page 0; std::clamp must not get an upper bound of -1.
    int p = n == 0 ? 0 : std::clamp(page, 0, n - 1);
    if (p == page_) return;
    page_ = p;
    onPageChanged.invoke(page_);
}

// --- animator -----------------------------------------------------------------

void Animator::setBool(const std::string& name, bool v) {
    auto it = bools_.find(name);
    // A first call with false is still stored and fires, since the name was not there before.
    if (it != bools_.end() && it->second == v) return;
    bools_[name] = v;
    onParameterChanged.invoke(name);
}

bool Animator::getBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

// Has no check for an unchanged value, unlike setBool: each call fires, as in setFloat.
void Animator::setInteger(const std::string& name, int v) {
    ints_[name] = v;
    onParameterChanged.invoke(name);
}

int Animator::getInteger(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

void Animator::setFloat(const std::string& name, float v) {
    floats_[name] = v;
    onParameterChanged.invoke(name);
}

float Animator::getFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

// Stays set until consumeTrigger reads it; setting it twice before that counts once.
void Animator::setTrigger(const std::string& name) {
    triggers_[name] = true;
    onParameterChanged.invoke(name);
}

bool Animator::consumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    // Reset and not erased, so hasParameter() still knows the name.
    it->second = false;
    return true;
}

bool Animator::hasParameter(const std::string& name) const {
    return bools_.count(name) || ints_.count(name) || floats_.count(name) || triggers_.count(name);
}

void Animator::configure(const nlohmann::json& p) {
    Component::configure(p);
    // Stored directly without firing onParameterChanged. Values that are not booleans are skipped,
    // and parameters not listed keep their state.
    if (auto it = p.find("bools"); it != p.end() && it->is_object())
        for (const auto& [k, v] : it->items())
            if (v.is_boolean()) bools_[k] = v.get<bool>();
}

// Labels pile up in call order until beginPass() clears them, so that has to run before a new pass
// adds its own.
void Gui::label(Rect rect, std::string text, LabelStyle style) {
    labels_.push_back({rect, std::move(text), style});
}

}  // namespace domino::engine
