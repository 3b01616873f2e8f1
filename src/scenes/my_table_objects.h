#pragma once
// The private table's interface objects, built as templates the "Table"
// scene description places: the my-table form ("Prefabs/MyTableForm", under
// the my-table tab's content), the invite dialog ("Prefabs/DoInviteDialog")
// and the invitation paste dialog ("Prefabs/InvitationPaste").
namespace domino::engine {
class Resources;
}

namespace domino {

void registerMyTableTemplates(engine::Resources& resources);

}  // namespace domino
