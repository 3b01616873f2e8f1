#pragma once
// The physics the game uses: bodies that can be put to sleep, colliders
// that are triggers or solid, and a ray that finds the first collider.
#include <optional>
#include <vector>

#include "platform/engine/object.h"

namespace domino::engine {

class Rigidbody : public Component {
  public:
    bool isKinematic = false;
    bool useGravity = true;
    Vec3 velocity{};
    void sleep() { sleeping_ = true; }
    void wakeUp() { sleeping_ = false; }
    bool isSleeping() const { return sleeping_; }
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "Rigidbody"; }

  private:
    bool sleeping_ = false;
};

class Collider : public Component {
  public:
    // A trigger reports the pointer and rays but does not push bodies.
    bool isTrigger = false;
    // The distance along the ray to the first hit, if it hits within maxDistance.
    virtual std::optional<float> raycast(const Ray& ray, float maxDistance) const = 0;
    void configure(const nlohmann::json& p) override;
};

// A box in the object's local space, turned and scaled with the object.
class BoxCollider : public Collider {
  public:
    Vec3 center{};
    Vec3 size{1, 1, 1};
    std::optional<float> raycast(const Ray& ray, float maxDistance) const override;
    void configure(const nlohmann::json& p) override;
    std::string_view typeName() const override { return "BoxCollider"; }
};

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    Vec3 point{};
    float distance = 0;
};

}  // namespace domino::engine
