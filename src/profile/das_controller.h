#pragma once
// The process-wide holder of the one ClientConfig. The first holder created
// becomes DasController::Instance and keeps its record for the life of the
// process; a later holder still reads the profile (and so may write or
// delete the file) but is dropped at once.
//
// In a scene it is the behaviour "DasController" (registerProfileBehaviours);
// its awake() keeps its object across scene loads, destroys the object of a
// duplicate, draws the guest letters from the engine's random source and
// takes the default avatar from the engine's resources. Programs without a
// scene use ensureInstance().
#include <functional>
#include <string>

#include "platform/engine/object.h"
#include "platform/image.h"
#include "profile/client_config.h"

namespace domino {

class DasController : public engine::Behaviour {
  public:
    // The holder every behaviour takes the record from; set by the first
    // holder that runs Awake.
    static DasController* Instance;

    ClientConfig das;
    // True while the session is a guest session.
    bool Guest = false;
    // The server lets guests sit at its tables (its answer to the sign-in;
    // never stored: each start asks again).
    bool GuestsMayPlay = false;

    // Draws a random int in [min, max) (the engine's uniform random source).
    using RandomRange = std::function<int(int min, int max)>;
    // Supplies the default avatar picture ("Images/Avatars/genericlocalP").
    using PictureLoader = std::function<Image()>;
    // Called when this holder is a duplicate and its object is to be destroyed.
    using Destroy = std::function<void()>;

    DasController();
    ~DasController() override;
    DasController(const DasController&) = delete;
    DasController& operator=(const DasController&) = delete;

    RandomRange randomRange;
    PictureLoader loadDefaultAvatar;
    Destroy destroyObject;

    // Creating the holder: claims Instance (or has this duplicate destroyed),
    // then restores the profile, or makes, stores and writes a guest profile.
    void Awake();

    // The engine's hook when the behaviour is added to an object: wires the
    // engine's object, random source and resources, then runs Awake.
    void awake() override;
    std::string_view typeName() const override { return "DasController"; }

    // The guest name: "Guest " and three letters drawn from a-z A-Z.
    static std::string makeGuestName(const RandomRange& random);
    // True for a player name of the restored-guest form: "Guest", a full stop, anything.
    static bool matchesGuestPattern(const std::string& player);

    // Writes a fresh copy of `das` as the profile (what every change worth
    // keeping is followed by). Failures propagate.
    void saveProfile() const;

    // The process's holder: Instance, or a holder made and woken now when
    // there is none (for programs without the scene that makes it).
    // `guestNames`, when given, is the source a new guest's name is drawn from.
    static DasController& ensureInstance(RandomRange guestNames = {});

  private:
    void restore(const struct corvalixConfig& profile);
    void makeGuestProfile();
};

// Registers the behaviours of this folder with the engine's component
// registry ("DasController"); call before loading a scene.
void registerProfileBehaviours();

}  // namespace domino
