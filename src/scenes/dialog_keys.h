#pragma once
// What a desktop player expects of Escape: the dialog or panel on top
// closes, as its close button or its background would close it. The
// behaviour lives on an object kept across scene loads.
#include <string_view>

#include "platform/engine/object.h"

namespace domino {

class DialogKeys : public engine::Behaviour {
  public:
    void update() override;
    // It only answers keys.
    DialogKeys() { restForever(); }
    std::string_view typeName() const override { return "DialogKeys"; }
    // Closes the open panel on top; false when none is open.
    bool closeTopmost();
};

// Adds the behaviour on an object of its own that survives scene loads.
DialogKeys* addDialogKeys(engine::Engine& engine);

}  // namespace domino
