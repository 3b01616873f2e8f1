#pragma once
// Scene and template descriptions, and the registry of component types
// they name.
//
// A description is JSON:
//   { "objects": [ OBJECT, ... ] }               a scene (assets/scenes/<Name>.json)
//   OBJECT                                      a template (assets/<path>.json)
// where OBJECT is
//   { "name": "Canvas", "tag": "UI Canvas", "active": true,
//     "transform": { "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [sx, sy, sz] },
//     "rect": { "anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//               "position": [x, y], "size": [w, h] },
//     "components": [ { "type": "Text", "text": "Hello", "color": [1, 1, 1, 1] }, ... ],
//     "behaviours": [ { "class": "GameController", "WAIT1": 0.5 }, ... ],
//     "children": [ OBJECT, ... ],
//     "template": "Prefabs/Tile"                 (optional: start from a template)
//   }
// A component or behaviour entry names a registered type ("type" or
// "class"); its other keys go to the component's configure(). Unknown types
// are logged and skipped; the rest of the scene still loads.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/object.h"

namespace domino::engine {

class Component;
class Engine;
class GameObject;

using ComponentMaker = std::function<Component*(GameObject& object)>;

// Process-wide registry of component types by name. The engine's own
// (Text, Image, Button, ...) are always there; game code registers its
// behaviours, e.g. registerComponentType<GameController>("GameController"),
// from a function it calls before loading scenes (a static registrar in a
// library file may be dropped by the linker).
class ComponentRegistry {
  public:
    static ComponentRegistry& global();
    void add(std::string name, ComponentMaker maker);
    bool has(const std::string& name) const;
    // nullptr when the type is unknown.
    Component* make(const std::string& name, GameObject& object) const;
    std::vector<std::string> names() const;

  private:
    ComponentRegistry();
    std::map<std::string, ComponentMaker> makers_;
};

template <class T>
void registerComponentType(std::string name) {
    ComponentRegistry::global().add(
        std::move(name), [](GameObject& o) -> Component* { return o.addComponent<T>(); });
}

// Builds one OBJECT description under `parent` (nullptr: a root). Returns
// the new object, or nullptr when the description is not an object.
GameObject* buildObject(Engine& engine, const nlohmann::json& description, GameObject* parent);
// Fills `target` itself (name, tag, components, children) from a description.
void fillObject(Engine& engine, GameObject& target, const nlohmann::json& description);

}  // namespace domino::engine
