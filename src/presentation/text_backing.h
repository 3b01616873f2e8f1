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
    // The plate: a sibling drawn just before the text, sized to it.
    engine::GameObject* plate() const { return plate_.get(); }

  private:
    engine::Ref<engine::GameObject> plate_;
    engine::Text* text_ = nullptr;
};

}  // namespace domino
