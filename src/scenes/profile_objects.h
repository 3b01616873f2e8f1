#pragma once
// The profile tab's objects, built as templates: the tab's form
// ("Prefabs/ProfileForm", placed by the "Table" scene description under the
// tab's content) and an entry of its avatar selector ("Prefabs/Avatar").
namespace domino::engine {
class Resources;
}

namespace domino {

void registerProfileTemplates(engine::Resources& resources);

}  // namespace domino
