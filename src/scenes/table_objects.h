#pragma once
// The templates and behaviours of the table: the tile piece "Prefabs/Tile",
// the effect that marks a new piece, and the behaviour types the "Table"
// scene description names (GameController, TileController).
#include <string>

namespace domino::engine {
class Resources;
}

namespace domino {

// The piece's measures: 3.0 long (local x), 0.5 thick, 1.5 wide. The left
// half lies on the +x side.
inline constexpr float kTileLength = 3.0f;
inline constexpr float kTileThickness = 0.5f;
inline constexpr float kTileWidth = 1.5f;

// "Prefabs/Tile" and "Prefabs/CFX3_ResurrectionLight_Circle".
void registerTableTemplates(engine::Resources& resources);

// The lobby's table card "Prefabs/GameObjectTableElemet" and the ranking
// rows "Prefabs/RankingEntry" and "Prefabs/emptyRankingEntry"
// (lobby_objects.cpp); registerTableTemplates registers them too.
void registerLobbyTemplates(engine::Resources& resources);

// A one-shot particle effect template that removes itself after `seconds`.
void registerEffectTemplate(engine::Resources& resources, const std::string& path, double seconds);

// GameController, TileController, the camera's PanZoom and the effect's lifetime behaviour.
void registerTableBehaviours();

}  // namespace domino
