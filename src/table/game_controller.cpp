// The table driver's records, accessors, seats, teams and pieces.
#include "table/game_controller.h"
#include "platform/credential_store.h"

#include <algorithm>

#include "ai/dominoist.h"
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "table/table_layout.h"
#include "table/tile_controller.h"

namespace domino {

// The round record is built from the game record's `dominoes`, so `wholeG` must exist before `G`.
// Members are initialised in the order the class declares them, so keep `wholeG` declared ahead of
// `G` there.
GameController::GameController()
    : wholeG(std::make_unique<GameControl>()),
      G(std::make_unique<RoundControl>(wholeG->dominoes)) {}

// Defined here, not in the header, because the unique_ptr members need the complete Dominoist and
// CredentialStore types, which the header only forward-declares.
GameController::~GameController() = default;

void GameController::awake() {
    const auto sounds = gameObject().getComponents<engine::AudioSource>();
    // Position decides which sound is which: the first AudioSource on the object becomes
    // `startSound`, the second `passSound`, and so on. Reordering either the components or this
    // list swaps sounds.
    engine::AudioSource** slots[] = {
        &startSound, &passSound,        &endingSound, &buttonSound,         &winnerSound,
        &musicSound, &PlayerLabelSound, &cancelSound, &openTablePanelSound, &closeTablePanelSound};
    // Stops at the shorter of the two lists: with eight sources the last two sounds stay null, and
    // an eleventh source is ignored.
    for (std::size_t i = 0; i < std::size(slots) && i < sounds.size(); ++i) *slots[i] = sounds[i];
}

void GameController::configure(const nlohmann::json& p) {
    Behaviour::configure(p);
    // A setting that is missing or of the wrong JSON type leaves the field as it was.
    if (auto it = p.find("WAIT1"); it != p.end() && it->is_number()) WAIT1 = it->get<float>();
    if (auto it = p.find("speed"); it != p.end() && it->is_number()) speed = it->get<float>();
    if (auto it = p.find("debug"); it != p.end() && it->is_boolean()) debug = it->get<bool>();
    // Derived once WAIT1 has its final value: a WAIT1 of 0.4 gives 0.8 and 1.2 seconds.
    WAIT2 = 2 * WAIT1;
    WAIT3 = 3 * WAIT1;
    WAIT0 = 0;
}

// --- round record -------------------------------------------------------------

void GameController::SetNextPlayer(const std::string& v) {
    // Raised even when the same player is named again, so a decision recorded under the old serial
    // no longer counts for this turn.
    ++stateSerial;
    setNextPlayer(*G, v);
}

engine::Routine GameController::raiseTurns(bool left) {
    // `G` is read only after the wait, so the bend goes to the round record in place by then, and
    // readers of the turn counts see the old number until it ends.
    co_await engine::wait(WAIT1);
    if (left)
        ++G->LTurns;
    else
        ++G->RTurns;
}

void GameController::IncrementLTurns() {
    startRoutine(raiseTurns(true));
}
void GameController::IncrementRTurns() {
    startRoutine(raiseTurns(false));
}

// --- whole-game record ----------------------------------------------------------

std::string GameController::GetGameRules() const {
    if (das && das->rules) return *das->rules;
    return "FID";
}

const Rule& GameController::currentRule() const {
    if (const Rule* r = wholeG->Rules.find(GetGameRules())) return *r;
    // One static copy, made the first time a key is unknown, keeps the returned reference valid
    // after the call.
    static const Rule fid = *RuleSets::named().find("FID");
    return fid;
}

// --- seats, teams, turn order -----------------------------------------------------

int GameController::GetPlayerNum(const std::string& player) const {
    return seatOf(*wholeG, player);
}

std::string GameController::GetPlayer(int player) const {
    // The -1 that GetPlayerNum gives for an unknown name ends here as an empty name.
    if (player < 0 || player >= static_cast<int>(wholeG->players.size())) return "";
    return wholeG->players[player];
}

std::string GameController::GetPlayerGameObjectName(int player) const {
    return handObjectName(player);
}

int GameController::GetTeam(const std::string& player) const {
    if (isOnline()) {
        for (const auto& [team, members] : wholeG->onlineTeams) {
            if (std::find(members.begin(), members.end(), player) == members.end()) continue;
            const auto& ts = wholeG->teams;
            auto it = std::find(ts.begin(), ts.end(), team);
            // The first team listing the player decides; if `teams` lacks that team, the answer is
            // -1 and no later team is tried.
            return it == ts.end() ? -1 : static_cast<int>(it - ts.begin());
        }
        return -1;
    }
    const int seat = GetPlayerNum(player);
    // Seats 0 and 2 give team 0, seats 1 and 3 team 1. The sign is tested first because -1 & 1 is
    // 1, which would put an unknown player in team 1.
    return seat < 0 ? -1 : (seat & 1);
}

std::string GameController::calculateNextPlayer(const std::string& current) const {
    return playerAfter(*wholeG, current);
}

Hand* GameController::handOfSeat(int seat) {
    switch (seat) {
        case 0:
            return &localP;
        case 1:
            return &eP;
        case 2:
            return &nP;
        case 3:
            return &wP;
        default:
            return nullptr;
    }
}

engine::GameObject* GameController::handObject(int seat) const {
    const std::string name = GetPlayerGameObjectName(seat);
    if (name.empty()) return nullptr;
    if (seat >= 0 && seat < 4) {
        engine::GameObject* kept = handObjects_[seat].get();
        // The kept object serves only while it is still active under the expected name; otherwise
        // the scene is searched again.
        if (kept && !kept->destroyed() && kept->activeInHierarchy() && kept->name() == name)
            return kept;
    }
    engine::GameObject* found = engine().find(name);
    // A failed search is stored as null too, which makes the next call search again.
    if (seat >= 0 && seat < 4) handObjects_[seat] = found;
    return found;
}

std::string GameController::localPlayerName() const {
    return GetPlayer(0);
}

bool GameController::isOnline() const {
    return das && das->online;
}

// --- pieces ------------------------------------------------------------------------

TileController* GameController::findTile(const std::string& id) const {
    if (id.empty() || id == "-1") return nullptr;
    // The cache holds plain pointers, so it must be emptied before the lookup whenever the scene
    // version has moved on, or a removed piece could be returned.
    if (tileCacheVersion_ != engine().sceneVersion()) {
        tileCache_.clear();
        tileCacheVersion_ = engine().sceneVersion();
    }
    if (auto it = tileCache_.find(id); it != tileCache_.end()) return it->second;
    TileController* found = nullptr;
    // The first active piece of that tag is nearly always the one.
    if (engine::GameObject* first = engine().findWithTag(id))
        found = first->getComponent<TileController>();
    // The first object with the tag may carry no TileController, so the others sharing the tag are
    // tried until one does.
    if (!found)
        for (engine::GameObject* o : engine().findAllWithTag(id))
            if ((found = o->getComponent<TileController>())) break;
    // Only hits are kept; a tile without a piece is searched for on each call.
    if (found) tileCache_.emplace(id, found);
    return found;
}

TileController* GameController::findTileByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(wholeG->dominoes.size())) return nullptr;
    return findTile(wholeG->dominoes[index]);
}

int GameController::tileIndex(const std::string& id) const {
    const auto& ds = wholeG->dominoes;
    auto it = std::find(ds.begin(), ds.end(), id);
    return it == ds.end() ? -1 : static_cast<int>(it - ds.begin());
}

std::vector<TileController*> GameController::handPieces(int seat) const {
    std::vector<TileController*> out;
    engine::GameObject* hand = handObject(seat);
    if (!hand) return out;
    for (engine::GameObject* c : hand->children())
        if (!c->destroyed())
            if (auto* t = c->getComponent<TileController>()) out.push_back(t);
    return out;
}

bool GameController::piecesOnTable() const {
    // Stops at the first piece found; an empty table costs a search for each identifier.
    for (const auto& id : wholeG->dominoes)
        if (findTile(id)) return true;
    return false;
}

std::vector<TileController*> GameController::heldPieces(int seat) const {
    std::vector<TileController*> out;
    for (TileController* piece : handPieces(seat))
        if (!piece->GetPlaced()) out.push_back(piece);
    return out;
}

std::vector<std::string> GameController::handIdentifiers(int seat) const {
    std::vector<std::string> ids;
    // A piece's tag is its tile identifier, the same text findTile searches by.
    for (TileController* piece : heldPieces(seat)) ids.push_back(piece->gameObject().tag());
    return ids;
}

std::optional<PieceView> GameController::findPiece(const std::string& name) const {
    const TileController* t = findTile(name);
    if (!t) return std::nullopt;
    return PieceView{t->LValue, t->RValue, t->placed, t->owner};
}

}  // namespace domino
