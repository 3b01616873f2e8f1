#pragma once
// A seat at an online table for a windowed client: once the table scene has
// started, it registers the player as a guest and sends the table online
// (sim/online_client.h names the table from the options). With `autoPlay`
// the computer moves for the local seat and the next game is taken as it is
// offered, as `domino --demo --online` shows; without, the player (or a
// test's taps) moves.
#include <string>
#include <string_view>

#include "platform/engine/object.h"
#include "sim/online_client.h"

namespace domino {

class OnlineSeat : public engine::Behaviour {
  public:
    OnlineOptions options;
    bool autoPlay = true;
    // Why the seat could not be taken ("" while it is, or not tried yet).
    std::string failure;
    bool asked() const { return asked_; }

    void update() override;
    std::string_view typeName() const override { return "OnlineSeat"; }

    GameController* table();

  private:
    engine::Ref<engine::GameObject> tableObject_;
    GuestTickets tickets_;
    bool asked_ = false;
    bool invited_ = false;
    double noticeSeen_ = -1;  // when the open notice was first seen
};

// Adds an online seat to the engine's current scene.
OnlineSeat* addOnlineSeat(engine::Engine& engine, const OnlineOptions& options, bool autoPlay);

}  // namespace domino
