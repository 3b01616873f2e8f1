#pragma once
// A dark plate behind a text drawn over the table (the banner, the counted
// points), shown only while the text says something, so the text reads on
// the mat and over the pieces alike and no piece shows through it.
#include "platform/engine.h"

namespace domino {

class TextBacking : public engine::Behaviour {
  public:
    std::string_view typeName() const override { return "TextBacking"; }
    void start() override;
    void update() override;
    // Rests while the plate already shows what the text asks for.
    double restsUntil() const override;
    // Headless nothing draws the plate: it follows its text in the next
    // frame that runs for something else.
    bool canPutOffFrame() const override { return true; }
    void putOffFrame() override { lagging_ = true; }
    bool calledWhileResting() const override { return lagging_; }
    // The plate: a sibling drawn just before the text, sized to it.
    engine::GameObject* plate() const { return plate_.get(); }

  private:
    // The plate as the text asks for it now.
    struct Wanted {
        bool shown = false;
        engine::Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    };
    struct Parts {
        engine::Image* image = nullptr;
        engine::RectTransform* plate = nullptr;
        engine::RectTransform* own = nullptr;
    };
    // Null members when the plate or the text is gone.
    Parts parts() const { return Parts{plateImage_.get(), plateRect_.get(), ownRect_.get()}; }
    Wanted wanted(const Parts& p) const;
    static bool shows(const Parts& p, const Wanted& w);

    // The plate is to follow its text in the next frame that runs.
    bool lagging_ = false;
    engine::Ref<engine::GameObject> plate_;
    engine::Text* text_ = nullptr;
    // Asked every frame: held rather than looked up.
    engine::Ref<engine::Image> plateImage_;
    engine::Ref<engine::RectTransform> plateRect_, ownRect_;
};

}  // namespace domino
