#pragma once
// Interface elements: plain components on scene objects below a Canvas, so
// every screen can be driven headless by path and name (a test finds
// "/Canvas/RankBar/Score Button" and calls click() on its Button).
//
// Placement: a RectTransform gives an interface object its rectangle inside
// its parent's (the screen for an object without an interface parent), the
// way the window backend lays it out and the pointer hits it. Screen
// coordinates are pixels with the origin at the lower-left corner, y up.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/picture.h"

namespace domino::engine {

// An anchored rectangle: anchors (0..1 of the parent rect) for the lower-left
// and upper-right corners, a pivot (0..1 of its own rect), the pivot's offset
// from the anchor point and the size beyond the anchors' span.
class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The rectangle in screen pixels for a screen of the given size.
    Rect screenRect(Vec2 screenSize) const;
    // Anchors and pivot at the lower-left corner, offset `pos`, size `size`.
    void place(Vec2 pos, Vec2 size);
    // Fills the parent rect.
    void stretch();

    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "RectTransform"; }
};

// The root of an interface; a disabled canvas hides (and stops hits on)
// everything below it.
class Canvas : public Component {
  public:
    int sortingOrder = 0;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Canvas"; }
};

// Something drawn in an interface rect.
class Graphic : public Component {
  public:
    Color color = Color::white();
    // Whether the pointer can hit it.
    bool raycastTarget = true;
    void configure(const nlohmann::json& p) override;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
  public:
    std::string text;
    int fontSize = 14;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    // A text that would not fit its rect's width is drawn smaller, down to
    // minFontSize, on one line, instead of wrapping.
    bool bestFit = false;
    int minFontSize = 10;
    // A dark rim this many interface units wide around the letters, so the
    // text reads on any background; 0 for none.
    float outline = 0;
    Color outlineColor{0, 0, 0, 0.9f};
    Text() { raycastTarget = false; }
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Text"; }

    // A text that knows how it is made (from dictionary keys, names, ...):
    // `make` fills `text` now and again at every rebuild(), so a language
    // switch can make every such text again. Writing `text` directly later
    // lets the text go its own way: rebuild() leaves it alone from then on.
    void setMade(std::function<std::string()> make);
    // Makes the text again; false when it has no maker or was written since.
    bool rebuild();
    bool made() const { return static_cast<bool>(make_); }

  private:
    std::function<std::string()> make_;
    std::string madeText_;
};

// A picture or sprite (by resource path) tinted by `color`.
class Image : public Graphic {
  public:
    Sprite sprite;
    float fillAmount = 1.0f;
    bool preserveAspect = false;
    // Loads the sprite at `path` from the resources; false (and no sprite)
    // when there is none.
    bool setSprite(const std::string& path);
    void setPicture(PicturePtr picture, std::string path = {});
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Image"; }
};

// Something the player can operate. A control that is not interactable, or
// whose object is inactive, ignores clicks.
class Selectable : public Behaviour {
  public:
    bool interactable = true;
    bool usable() const { return interactable && isActiveAndEnabled(); }
    // Handles a press-and-release of the pointer; returns whether it acted.
    virtual bool click() { return false; }
    void onPointerClick() override { click(); }
    // Controls act on input only.
    Selectable() { restForever(); }
    void configure(const nlohmann::json& p) override;
};

class Button : public Selectable {
  public:
    Event<> onClick;
    // Fires onClick when usable (what a tap does); false when it did not.
    bool click() override;
    std::string_view typeName() const override { return "Button"; }
};

// A switch: isOn with a change listener.
class Toggle : public Selectable {
  public:
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    // Fires onValueChanged when the value changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    // Flips when usable.
    bool click() override;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Toggle"; }

  private:
    bool isOn_ = false;
};

class InputField : public Selectable {
  public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    // The child texts that show the typed text and the placeholder; found
    // by the names "Text" and "Placeholder" when the field awakes.
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    // 0: no limit (in bytes of UTF-8).
    std::size_t characterLimit = 0;

    const std::string& text() const { return text_; }
    // Sets the text (cut to the limit) and fires onValueChanged if it changed.
    void setText(std::string text);
    void setTextWithoutNotify(std::string text);
    bool focused() const { return focused_; }
    // Takes the keyboard (what a tap does, when usable); the field that had it
    // ends editing.
    void activate();
    void select() { activate(); }
    // Ends editing: loses the keyboard and fires onEndEdit.
    void deactivate();
    // Typed text while focused (appends, honours the limit).
    void typeText(std::string_view typed);
    // One backspace while focused (removes the last UTF-8 character).
    void backspace();
    bool click() override;
    void awake() override;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "InputField"; }

  private:
    void show();
    std::string text_;
    bool focused_ = false;
};

// A drop-down of options with text and picture.
class Dropdown : public Selectable {
  public:
    struct Option {
        std::string text;
        Sprite image;
    };
    Event<int> onValueChanged;
    // The children that show the chosen option ("Label" and an image named
    // "Flag" or "Image"), found when the drop-down awakes.
    Ref<Text> captionText;
    Ref<Image> captionImage;

    const std::vector<Option>& options() const { return options_; }
    void addOption(std::string text, const std::string& imagePath = {});
    void addOptions(std::vector<Option> options);
    void clearOptions();
    int value() const { return value_; }
    // Selects an option (clamped into the list) and fires onValueChanged when
    // the choice changed.
    void setValue(int v);
    void setValueWithoutNotify(int v);
    // Shows the chosen option in the caption children.
    void refreshShownValue();
    bool expanded() const { return expanded_; }
    // Runs when the list opens.
    Event<> onOpened;
    // Opens (and closes) the list when usable.
    bool click() override;
    // Closes an open list without choosing.
    void collapse() { expanded_ = false; }
    // Picks an option of the open list (what a tap on it does); closes it.
    bool choose(int index);
    void awake() override;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Dropdown"; }

  private:
    int clampValue(int v) const;
    std::vector<Option> options_;
    int value_ = 0;
    bool expanded_ = false;
};

// A scroll list; positions are normalised: (0, 0) lower-left, (1, 1) upper-right.
class ScrollRect : public Behaviour {
  public:
    ScrollRect() { restForever(); }
    bool horizontal = false;
    bool vertical = true;
    Ref<GameObject> content;  // the moving child ("Viewport/Content" or "Content" by default)
    Event<Vec2> onValueChanged;
    // Fraction of the whole list one wheel notch moves.
    float wheelStep = 0.1f;

    Vec2 normalizedPosition() const { return position_; }
    // Clamped to [0, 1]; the axes that do not scroll keep their value.
    void setNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const { return position_.x; }
    void setHorizontalNormalizedPosition(float x) { setNormalizedPosition({x, position_.y}); }
    float verticalNormalizedPosition() const { return position_.y; }
    void setVerticalNormalizedPosition(float y) { setNormalizedPosition({position_.x, y}); }
    // A wheel turn over the list.
    void scroll(float notches);
    void awake() override;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "ScrollRect"; }

  private:
    Vec2 position_{0, 1};
};

// A horizontal list of panels that snaps to one panel (page) at a time.
class SnapScrollView : public Behaviour {
  public:
    SnapScrollView() { restForever(); }
    Ref<GameObject> content;  // holds the panels: "Content", else the object itself
    Event<int> onPageChanged;
    // Panels drawn this many panel widths to the left of where the page puts
    // them: a short row (two cards on a three-card view) centres itself.
    float centreShift = 0;

    // Adds a panel at the back from a template; nullptr when there is none.
    GameObject* addPanel(const std::string& templatePath);
    // Moves an existing object to the back as a panel.
    void addPanel(GameObject* panel);
    std::size_t panelCount() const;
    std::vector<GameObject*> panels() const;
    // Destroys the panel at `index` (ignored when out of range).
    void removePanel(std::size_t index);
    void removeAllPanels();
    int currentPage() const { return page_; }
    // Snaps to a page (clamped); fires onPageChanged when it changed.
    void goToPage(int page);
    void nextPage() { goToPage(page_ + 1); }
    void previousPage() { goToPage(page_ - 1); }
    void awake() override;
    std::string_view typeName() const override { return "SnapScrollView"; }

  private:
    GameObject* holder() const;
    int page_ = 0;
};

// Named parameters that drive an object's animation; "open" opens a panel.
class Animator : public Component {
  public:
    Event<const std::string&> onParameterChanged;

    void setBool(const std::string& name, bool v);
    // A parameter never set reads false.
    bool getBool(const std::string& name) const;
    void setInteger(const std::string& name, int v);
    int getInteger(const std::string& name) const;
    void setFloat(const std::string& name, float v);
    float getFloat(const std::string& name) const;
    void setTrigger(const std::string& name);
    // True once after setTrigger (reading consumes it).
    bool consumeTrigger(const std::string& name);
    bool hasParameter(const std::string& name) const;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Animator"; }

  private:
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, bool, std::less<>> triggers_;
};

// Immediate labels: behaviours call Gui::label from onGUI; the backend draws
// the frame's labels. Their rects use interface-pass coordinates: pixels
// from the upper-left corner, y down.
struct LabelStyle {
    Color color = Color::white();
    int fontSize = 14;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
};

struct DrawnLabel {
    Rect rect;
    std::string text;
    LabelStyle style;
};

class Gui {
  public:
    void label(Rect rect, std::string text, LabelStyle style = {});
    // The labels of the last interface pass, in drawing order.
    const std::vector<DrawnLabel>& labels() const { return labels_; }
    void beginPass() { labels_.clear(); }

  private:
    std::vector<DrawnLabel> labels_;
};

}  // namespace domino::engine
