#pragma once
// The templates the round's end and the coin events create: the effects of
// counting, clearing and doubles, the coin bursts and the game-over panel
// "Prefabs/VegasPanel" (children "Canvas/Panel/Title", "Message", "FBLegend",
// "FBPost" and "Watermark"; its first sound is the win, its second the loss).
namespace domino::engine {
class Resources;
}

namespace domino {

// Registers every template that is not registered yet.
void registerRoundEndTemplates(engine::Resources& resources);

}  // namespace domino
