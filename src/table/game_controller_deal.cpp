// Making the pieces, dealing, laying hands out, seat pictures and the choice
// of who leads a round.
#include <algorithm>

#include "ai/dominoist.h"
#include "table/game_controller.h"
#include "game/leader_choice.h"
#include "table/table_layout.h"
#include "table/tile_controller.h"
#include "platform/engine/engine.h"
#include "platform/picture_image.h"
#include "profile/client_config.h"

namespace domino {

namespace {

constexpr int kSeats = 4;

// The markers showing a piece's halves, found below the piece by tag.
engine::GameObject* findTagged(engine::GameObject& root, std::string_view tag) {
    // Depth first: a child is tested before its own descendants, and the root itself is not
    // tested. With several matches the first in this order wins, and null means none was found.
    for (engine::GameObject* c : root.children()) {
        if (c->compareTag(tag)) return c;
        if (engine::GameObject* d = findTagged(*c, tag)) return d;
    }
    return nullptr;
}

}  // namespace

// One surviving piece of the set is enough to end the routine at once, so a partly cleared table
// is not topped up. Outside watch mode the 0.05 waits spread the work over time, about 1.4 s for
// 28 pieces, so a caller that needs the whole set must await it, as setupNextRound does. In watch
// mode nothing is awaited and the pieces appear in one go.
engine::Routine GameController::newTiles(bool watchMode) {
    const auto& dominoes = wholeG->dominoes;
    for (const auto& id : dominoes)
        if (findTile(id)) co_return;

    engine::Random& random = engine().random();
    for (int i = 0; i < static_cast<int>(dominoes.size()); ++i) {
        const float x = random.range(-6.0f, 6.0f);
        const float z = random.range(-6.0f, 6.0f);
        const float r = random.range(-90.0f, 90.0f);
        // Pieces are scattered within 6 units of the centre in x and z, turned over by the 180
        // about x and given a random heading. The light circle uses the same point.
        const engine::Vec3 at{x, 0.3f, z};
        engine::GameObject* piece =
            engine().instantiate("Prefabs/Tile", at, engine::Quat::euler(180, r, 0));
        if (!watchMode)
            engine().instantiate("Prefabs/CFX3_ResurrectionLight_Circle", at,
                                 engine::Quat::euler(-90, 0, 0));
        // An id whose piece could not be made is skipped. Dealing copes with that, because
        // addTile2Player ignores a null piece.
        if (!piece) {
            debugLog("no tile template to make " + dominoes[i]);
            continue;
        }
        piece->setTag(dominoes[i]);
        auto* tile = piece->getComponent<TileController>();
        const TileHalves halves = splitTileName(dominoes[i]);
        for (int k = 0; k < 2; ++k) {
            const int digit = k == 0 ? halves.first : halves.second;
            if (engine::GameObject* marker =
                    findTagged(*piece, k == 0 ? "LeftDots" : "RightDots")) {
                if (tile) tile->showHalf(k, digit);
                // Re-tagged so that the next piece's markers are the ones found.
                marker->setTag("trash");
            }
            if (tile) (k == 0 ? tile->LValue : tile->RValue) = digit;
        }
        if (auto* body = piece->getComponent<engine::Rigidbody>()) body->sleep();
        if (!watchMode) co_await engine::wait(0.05);
    }
}

std::vector<int32_t> GameController::Deal() {
    return dealHand(*wholeG, engine().random());
}

void GameController::newHand(int pl, bool watchMode) {
    Hand* hand = handOfSeat(pl);
    if (!hand) return;
    const bool online = isOnline();
    if (online && pl == 0 && !watchMode) {
        // The server dealt this hand: its tiles leave the pool instead.
        auto& pool = wholeG->tileAssignment;
        for (int32_t t : hand->tiles)
            pool.erase(std::remove(pool.begin(), pool.end(), t), pool.end());
    } else {
        hand->tiles = Deal();
    }

    // The stack's top first; the stack itself stays as dealt.
    std::vector<std::string> ids;
    // The slot number falls by four per tile: 28, 24, 20 and so on, reaching 4 for the seventh. k
    // also advances over an index outside the set, so a skipped tile leaves its slot empty instead
    // of moving the rest.
    int k = 0;
    for (auto it = hand->tiles.rbegin(); it != hand->tiles.rend(); ++it, ++k) {
        if (*it < 0 || *it >= static_cast<int>(wholeG->dominoes.size())) continue;
        const std::string& id = wholeG->dominoes[*it];
        addTile2Player(findTile(id), pl, 28 - 4 * k, watchMode);
        ids.push_back(id);
    }
    if (!online && !watchMode && D) {
        // The analysis chooses the round's leader; the table then locks the
        // rule set, so the computer player never reaches the interface.
        const bool leaderKnown = G->NextPlayer != "none";
        D->analyze(GetPlayer(pl), ids, -1);
        if (!leaderKnown && G->NextPlayer != "none") disableRulesChange();
    }
    if (startSound) startSound->play();
}

// Returns a piece to its unplayed state in a seat's hand. The "-1" references and the order of -1
// mean that it is not on the line; place_tile restores the same values when a send fails.
void GameController::addTile2Player(TileController* Tile, int plIndx, int N, bool watchMode) {
    engine::GameObject* hand = handObject(plIndx);
    if (!Tile || !hand) return;
    const HandSlot slot = dealSlot(plIndx, N, watchMode);
    const engine::Vec3 at{slot.x, kHandHeight, slot.z};
    const engine::Quat turn = engine::Quat::euler(180, slot.turn, 90);
    Tile->SetHandDestination(at, turn);
    Tile->SetOriginalDestination(at, turn);
    // Seat 0 can be played from unless the table is being watched; pieces of the other seats are
    // passive in either case.
    Tile->SetPassive(plIndx == 0 ? watchMode : true);
    Tile->SetPlaced(false);
    Tile->SetGameOrder(-1);
    Tile->SetOwner(GetPlayer(plIndx));
    Tile->SetLTile("-1");
    Tile->SetRTile("-1");
    Tile->ResetGlowing(true);
    Tile->swapping = true;
    Tile->gameObject().setParent(hand, true);
    // Substitute pieces show blank faces.
    if (watchMode || watchingBehaviour || (isOnline() && plIndx != 0)) {
        Tile->showHalf(0, 0);
        Tile->showHalf(1, 0);
    }
}

// Spreads what is left of a hand over slots numbered 1 to n. The slot depends on n, so pieces that
// have left the hand must be gone from handPieces first. The original destination set by the deal
// is left alone.
void GameController::packTiles(const std::string& player) {
    const int seat = GetPlayerNum(player);
    const std::vector<TileController*> pieces = handPieces(seat);
    const int n = static_cast<int>(pieces.size());
    for (int k = 1; k <= n; ++k) {
        const HandSlot slot = packSlot(seat, n, k, watchingBehaviour);
        pieces[k - 1]->SetHandDestination({slot.x, kHandHeight, slot.z},
                                          engine::Quat::euler(180, slot.turn, 90));
    }
}

// Pictures are filed under the players' names, so the names must be set before this runs, as
// toggleMode does. A local picture that is missing, empty or undecodable falls back to the generic
// one; a generic one that is missing leaves a null handle.
void GameController::setSoloSeatPictures() {
    auto resource = [this](const std::string& path) -> PictureHandle {
        engine::PicturePtr p = engine().resources().picture(path);
        if (!p || p->empty()) return nullptr;
        return std::make_shared<Image>(toImage(*p));
    };
    PictureHandle local;
    if (das && das->local_picture && !das->local_picture->empty()) {
        try {
            Image decoded = ClientConfig::textureDecode(*das->local_picture);
            if (!decoded.empty()) local = std::make_shared<Image>(std::move(decoded));
        } catch (const std::exception& e) {
            debugLog(std::string("the local picture cannot be read: ") + e.what());
        }
    }
    if (!local) local = resource("Images/Avatars/genericlocalP");
    auto& textures = wholeG->textures;
    textures[GetPlayer(0)] = local;
    for (int seat = 1; seat < kSeats; ++seat)
        textures[GetPlayer(seat)] =
            resource("Images/Avatars/generic" + wholeG->default_players[seat]);
}

void GameController::chooseLeader(const std::string& player, const std::vector<std::string>& hand,
                                  int fixed_inicia) {
    // Once a tile lies on the line the leader stands, and later calls change nothing.
    if (G->TileCount != 0) return;
    RoundTable table = roundTable();
    const LeaderQuery q =
        leaderQuery(table, GetPlayerNum(player), hand, fixed_inicia, isOnline());
    // The random source is passed as a function, so a number is drawn only if the rules ask for
    // one. The upper bound is exclusive, which gives seats 0 to 3.
    const LeaderChoice choice =
        domino::chooseLeader(q, [this] { return engine().random().range(0, kSeats); });
    const auto now = static_cast<float>(engine().time());
    if (choice.startsGameClock) wholeG->GlobalStartTime = now;
    // Online, the choice made here is not written to the table.
    if (!q.online) fixLeader(table, choice.seat, now);
}

}  // namespace domino
