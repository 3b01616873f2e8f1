/*
 * Turns JSON descriptions into live objects and components. buildObject creates an object, fresh
 * or from a template, and hands it to fillObject, which applies the keys and calls buildObject for
 * each child, so the two recurse down the tree. Component entries go through one process-wide
 * registry that maps a type name to a function adding that component; the component then reads its
 * settings from the same entry. Types that are not built in must be registered before a
 * description naming them is built.
 */
#include "platform/engine/scene.h"

#include <cctype>

#include "platform/engine/engine.h"
#include "platform/engine/json_props.h"

namespace domino::engine {

// Writes `out` only on success, so a caller's default survives a malformed value.
bool parseColor(const nlohmann::json& j, Color& out) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so the array [1, 0, 0] gives an opaque red.
        float v[4] = {1, 1, 1, 1};
        if (!readVec(j, v, j.size())) return false;
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // '#' plus three hex pairs, or four with alpha. "#FF8000" gives 255, 128, 0 and keeps
        // alpha at 255.
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        unsigned r = 0, g = 0, b = 0, a = 255;
        // std::stoul would take "1G" as 1 and throw on "GG", so every digit is checked first. The
        // cast keeps isxdigit defined for bytes above 127.
        for (std::size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        auto hex = [&](std::size_t at) {
            return static_cast<unsigned>(std::stoul(s.substr(at, 2), nullptr, 16));
        };
        r = hex(1);
        g = hex(3);
        b = hex(5);
        if (s.size() == 9) a = hex(7);
        out = Color::rgba8(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b),
                           static_cast<int>(a));
        return true;
    }
    return false;
}

ComponentRegistry& ComponentRegistry::global() {
    static ComponentRegistry registry;
    return registry;
}

ComponentRegistry::ComponentRegistry() {
    // The type cannot be deduced from the name, hence the explicit operator() calls below.
    auto builtin = [this]<class T>(const char* name) {
        makers_[name] = [](GameObject& o) -> Component* { return o.addComponent<T>(); };
    };
    builtin.operator()<RectTransform>("RectTransform");
    builtin.operator()<Canvas>("Canvas");
    builtin.operator()<Text>("Text");
    builtin.operator()<Image>("Image");
    builtin.operator()<Image>("RawImage");
    builtin.operator()<Button>("Button");
    builtin.operator()<Toggle>("Toggle");
    builtin.operator()<Toggle>("Switch");
    builtin.operator()<InputField>("InputField");
    builtin.operator()<Dropdown>("Dropdown");
    builtin.operator()<ScrollRect>("ScrollRect");
    builtin.operator()<SnapScrollView>("SnapScrollView");
    builtin.operator()<Animator>("Animator");
    builtin.operator()<Renderer>("Renderer");
    builtin.operator()<ParticleEffect>("ParticleEffect");
    builtin.operator()<Camera>("Camera");
    builtin.operator()<Rigidbody>("Rigidbody");
    builtin.operator()<BoxCollider>("BoxCollider");
    builtin.operator()<AudioSource>("AudioSource");
}

void ComponentRegistry::add(std::string name, ComponentMaker maker) {
    // Registering a name again replaces its maker, built-in ones included.
    makers_[std::move(name)] = std::move(maker);
}

bool ComponentRegistry::has(const std::string& name) const {
    return makers_.count(name) > 0;
}

Component* ComponentRegistry::make(const std::string& name, GameObject& object) const {
    auto it = makers_.find(name);
    return it == makers_.end() ? nullptr : it->second(object);
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [n, m] : makers_) out.push_back(n);
    return out;
}

namespace {
void addComponents(GameObject& target, const nlohmann::json& list, const char* typeKey) {
    if (!list.is_array()) return;
    for (const auto& entry : list) {
        if (!entry.is_object()) continue;
        std::string type;
        readProp(entry, typeKey, type);
        Component* c = ComponentRegistry::global().make(type, target);
        if (!c) {
            logError("'" + target.path() + "': unknown component type '" + type + "'");
            continue;
        }
        c->configure(entry);
        // Read here, so a behaviour whose configure() does not call its base still gets the flag.
        if (auto* b = dynamic_cast<Behaviour*>(c)) readProp(entry, "debug", b->debug);
    }
}
}  // namespace

void fillObject(Engine& engine, GameObject& target, const nlohmann::json& d) {
    if (!d.is_object()) return;
    Engine::BuildScope scope(engine);
    if (auto it = d.find("name"); it != d.end() && it->is_string())
        target.setName(it->get<std::string>());
    if (auto it = d.find("tag"); it != d.end() && it->is_string())
        target.setTag(it->get<std::string>());
    if (auto it = d.find("transform"); it != d.end() && it->is_object()) {
        // Seeded with the current values: a description that gives only "position" keeps the scale
        // a template brought.
        Vec3 p = target.transform().localPosition(), r = target.transform().localEulerAngles(),
             sc = target.transform().localScale();
        readProp(*it, "position", p);
        bool turned = it->contains("rotation");
        readProp(*it, "rotation", r);
        readProp(*it, "scale", sc);
        target.transform().setLocalPosition(p);
        // Written only when given, so an untouched rotation is not rewritten from its own Euler
        // reading.
        if (turned) target.transform().setLocalEulerAngles(r);
        target.transform().setLocalScale(sc);
    }
    if (auto it = d.find("rect"); it != d.end() && it->is_object()) {
        auto* rt = target.getComponent<RectTransform>();
        // A template may have brought a RectTransform already; it is reused and adjusted.
        if (!rt) rt = target.addComponent<RectTransform>();
        rt->configure(*it);
    }
    if (auto it = d.find("components"); it != d.end()) addComponents(target, *it, "type");
    if (auto it = d.find("behaviours"); it != d.end()) addComponents(target, *it, "class");
    if (auto it = d.find("children"); it != d.end() && it->is_array())
        for (const auto& child : *it) buildObject(engine, child, &target);
    // Applied last, after the components and children are in place.
    if (auto it = d.find("active"); it != d.end() && it->is_boolean())
        target.setActive(it->get<bool>());
}

GameObject* buildObject(Engine& engine, const nlohmann::json& d, GameObject* parent) {
    if (!d.is_object()) return nullptr;
    Engine::BuildScope scope(engine);
    std::string name = "GameObject";
    readProp(d, "name", name);
    GameObject* o = nullptr;
    if (auto it = d.find("template"); it != d.end() && it->is_string()) {
        o = engine.instantiate(it->get<std::string>(), parent);
        // `name` holds a default by now, so the key itself is tested; without it the template's
        // own name stays.
        if (o && d.contains("name")) o->setName(name);
    }
    // Also reached when the template gave no object, so the rest of the description still takes
    // effect.
    if (!o) o = engine.createObject(name, parent);
    fillObject(engine, *o, d);
    return o;
}

}  // namespace domino::engine
