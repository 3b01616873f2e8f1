#pragma once
// The local turn clock on the table screen (the text tagged "Chrono"). While
// it shows, a tap on it stops the clock, so the player takes the turn at
// leisure instead of having the computer move for them.
#include <string_view>

#include "platform/engine/object.h"

namespace domino {

class ChronoController : public engine::Behaviour {
  public:
    ChronoController() { restForever(); }
    // The clock's text becomes tappable; it catches the pointer only while
    // it is shown.
    void awake() override;
    void onPointerClick() override;
    std::string_view typeName() const override { return "ChronoController"; }
};

}  // namespace domino
