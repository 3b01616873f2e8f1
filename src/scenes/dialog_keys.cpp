#include "scenes/dialog_keys.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/engine/engine.h"

namespace domino {

namespace {

// Clicks the button on `o`, as a tap would; false when there is none or it
// cannot be used.
bool clickOn(engine::GameObject* o) {
    if (!o || !o->activeInHierarchy()) return false;
    auto* b = o->getComponent<engine::Button>();
    return b && b->enabled() && b->click();
}

}  // namespace

void DialogKeys::update() {
    if (engine().inputState().keyPressed(engine::Key::Escape)) closeTopmost();
}

bool DialogKeys::closeTopmost() {
    // An open drop-down list lies over everything.
    bool collapsed = false;
    for (engine::Dropdown* d : engine().findObjectsOfType<engine::Dropdown>())
        if (d->expanded()) {
            d->collapse();
            collapsed = true;
        }
    if (collapsed) return true;
    // A menu hanging from its button (a canvas of its own, shown or hidden
    // by that button) closes as a second press of the button would.
    std::vector<engine::GameObject*> menus;
    std::function<void(engine::GameObject*)> findMenus = [&](engine::GameObject* o) {
        if (o->destroyed() || !o->activeSelf()) return;
        auto* cv = o->getComponent<engine::Canvas>();
        if (cv && cv->enabled() && o->parent() && o->parent()->getComponent<engine::Button>())
            menus.push_back(o);
        for (engine::GameObject* c : o->children()) findMenus(c);
    };
    for (engine::GameObject* r : engine().roots()) findMenus(r);
    for (engine::GameObject* menu : menus)
        if (clickOn(menu->parent())) return true;

    // Panels opened by an animator's "open", in drawing order: canvases by
    // their sorting order, then the scene's order. The last is on top.
    std::vector<std::pair<int, engine::GameObject*>> open;
    std::function<void(engine::GameObject*, int)> look = [&](engine::GameObject* o, int order) {
        if (o->destroyed() || !o->activeSelf()) return;
        if (auto* cv = o->getComponent<engine::Canvas>()) order = cv->sortingOrder;
        if (auto* a = o->getComponent<engine::Animator>();
            a && o->getComponent<engine::RectTransform>() && a->getBool("open"))
            open.push_back({order, o});
        for (engine::GameObject* c : o->children()) look(c, order);
    };
    for (engine::GameObject* r : engine().roots()) look(r, 0);
    std::stable_sort(open.begin(), open.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        engine::GameObject* panel = it->second;
        if (clickOn(panel->find("Close")) || clickOn(panel)) return true;
    }
    return false;
}

DialogKeys* addDialogKeys(engine::Engine& engine) {
    engine::GameObject* o = engine.createObject("Dialog Keys");
    engine.dontDestroyOnLoad(o);
    return o->addComponent<DialogKeys>();
}

}  // namespace domino
