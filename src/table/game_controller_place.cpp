// Placing a tile's piece on the line of play: admission, the first tile, the
// later tiles with their neighbour, orientation, position and bends, the
// commit (with the online send and its undo), local taps, automatic and
// replayed moves, the arrows and the exchange of substitute pieces.
#include <charconv>

#include "platform/engine/engine.h"
#include "table/game_controller.h"
#include "table/line_geometry.h"
#include "table/tile_controller.h"
#include "ui/ui_controller.h"

namespace domino {

namespace {

constexpr float kLineHeight = 0.1f;

// Anything other than "left" counts as right, so its opposite is "left".
std::string otherSide(const std::string& side) {
    return side == "left" ? "right" : "left";
}

// A neighbour reference read as a tile index: "-1" and anything that is not
// a number give -1.
int referenceIndex(const std::string& ref) {
    // The whole text must be a number that fits an int: "12" gives 12, while "12a", an empty text
    // and an overflowing number give -1.
    int v = -1;
    auto [p, ec] = std::from_chars(ref.data(), ref.data() + ref.size(), v);
    if (ec != std::errc() || p != ref.data() + ref.size()) return -1;
    return v;
}

// What a local online placement changes besides the piece's own fields, so
// that a failed send can put every bit of it back.
struct RecordSnapshot {
    RoundControl round;  // shares the collections; the tile records are saved apart
    Tile self, neighbour;
    int neighbourIndex = -1;
    std::string neighbourLTile, neighbourRTile;
    int32_t tilesLeft = 0;
    int pieceL = 0, pieceR = 0;
};

}  // namespace

// Lays this piece at an end of the line and returns whether it was laid. The move is a local one,
// an online one replayed from the server's state, or a watched one replayed from a tile record. Up
// to the commit the function only reads and computes, so an early false leaves piece and round as
// they were. After it, a local online move whose send fails is undone from the snapshot.
bool TileController::place_tile(const std::string& side, const std::string& player, bool Online,
                                bool WATCHING, const Tile* thisTile) {
    GameController* gc = GScript;
    if (!gc) return false;
    RoundControl& G = *gc->G;
    const bool w = G.VerticalGame;
    const int seat = gc->GetPlayerNum(player);
    const int prevSeat = G.PrevPlayer ? gc->GetPlayerNum(*G.PrevPlayer) : -1;
    // The seat's default name, not the player's current one, tells whether the move was made here.
    // Online, a move by any other seat is treated as a replay.
    const bool I = seat >= 0 && seat < static_cast<int>(gc->wholeG->default_players.size()) &&
                   gc->wholeG->default_players[seat] == "localP";
    int J = G.TileCount;

    // 1. Admission.
    PlaceMode mode = PlaceMode::Local;
    LineEnd end = side == "left" ? LineEnd::Left : LineEnd::Right;
    if (WATCHING) {
        if (!thisTile) return false;
        mode = PlaceMode::WatchReplay;
        // A watched tile brings its own place in the line, which replaces the current count.
        J = thisTile->place_position;
    } else if (Online && !I) {
        mode = PlaceMode::OnlineReplay;
        // The server's state already includes this move, so the player must be its previous player
        // and the end is found from its last tile, not from the side argument. When a single tile
        // is down it is both ends, and the left is taken.
        if (!G.PrevPlayer || player != *G.PrevPlayer) return false;
        if (G.LastTile == "-1" && G.FirstTile == "-1") return false;
        if (G.LastTile == G.LTile)
            end = LineEnd::Left;
        else if (G.LastTile == G.RTile)
            end = LineEnd::Right;
        else
            return false;
    }
    const bool leftEnd = end == LineEnd::Left;
    const bool localMove = mode == PlaceMode::Local;
    // A move made here is the rules' to admit; the piece only adds that it
    // must still be in a hand.
    RoundTable table = gc->roundTable();
    const LineMove move{seat, id(), end};
    if (localMove && (placed || admit(table, move) != Refusal::None)) return false;

    // 2. The first tile, or 3-6. a later one: where the piece goes.
    const bool firstLocal = localMove && J == 0 && G.LTile == "-1" && G.RTile == "-1";
    const bool firstReplay = (mode == PlaceMode::OnlineReplay && J == 1 && G.LTile == G.RTile) ||
                             (mode == PlaceMode::WatchReplay && J == 1);
    engine::Vec3 at{0, kLineHeight, 0};
    float K = 0;
    bool arm = w;  // the piece's arm runs along the depth
    bool exchange = false;
    bool bends = false, bothAdjusted = false;
    TileController* nb = nullptr;
    if (firstLocal) {
        const Opening o = localOpening(seat, LValue, RValue, w);
        exchange = o.exchange;
        K = o.turn;
    } else if (firstReplay) {
        const Opening o = replayedOpening(prevSeat, LValue, RValue, w);
        exchange = o.exchange;
        K = o.turn;
    } else {
        // The open value and the number of bends at the chosen end. Only an online replay is
        // checked against the value here: a local move has already passed admit, and a watched one
        // is taken as recorded.
        const int v = leftEnd ? G.LValue : G.RValue;
        const int T = leftEnd ? G.LTurns : G.RTurns;
        if (mode == PlaceMode::OnlineReplay && !fits(v, LValue, RValue)) return false;

        // 4. The neighbour.
        switch (mode) {
            case PlaceMode::Local:
                nb = gc->findTile(leftEnd ? G.LTile : G.RTile);
                break;
            case PlaceMode::OnlineReplay: {
                // A piece added at the left end touches the line with its right side, so RTile
                // names its neighbour; at the right end it is LTile. A reference comes in two
                // forms: swapTiles stores an id, recognised by its colon, while the commit below
                // stores an index as text.
                const std::string& ref = leftEnd ? RTile : LTile;
                nb = ref.find(':') != std::string::npos ? gc->findTile(ref)
                                                        : gc->findTileByIndex(referenceIndex(ref));
                break;
            }
            case PlaceMode::WatchReplay: {
                int idx = leftEnd ? thisTile->right_tile : thisTile->left_tile;
                // If the expected link is empty the other one is used. At the left end, a
                // right_tile of -1 with a left_tile of 5 gives tile 5 as the neighbour.
                if (idx < 0) idx = leftEnd ? thisTile->left_tile : thisTile->right_tile;
                nb = gc->findTileByIndex(idx);
                break;
            }
        }
        // Without a neighbour there is no position to build on, and a piece must not be linked to
        // itself.
        if (!nb || nb == this) {
            gc->debugLog("no previous tile!! can't place the tile");
            return false;
        }

        ArmMove m;
        m.mode = mode;
        m.end = end;
        m.verticalGame = w;
        m.turns = T;
        m.endValue = v;
        m.pieceLeft = LValue;
        m.pieceRight = RValue;
        // The new place is worked out from where the neighbour stands now, in x and z only. The
        // height is the same for the whole line.
        const engine::Vec3 nbAt = nb->transform().position();
        m.neighbour = {nbAt.x, nbAt.z};
        m.neighbourDouble = nb->isDouble();
        m.neighbourLeft = nb->LValue;
        m.neighbourRight = nb->RValue;
        // The two flags are passed relative to the end being played, so for a right-end move they
        // are crossed over.
        m.adjustedThisEnd = leftEnd ? G.adjustedGameL : G.adjustedGameR;
        m.adjustedOtherEnd = leftEnd ? G.adjustedGameR : G.adjustedGameL;
        const ArmPlacement p = placeOnArm(m);
        at = {p.at.x, kLineHeight, p.at.z};
        K = p.turn;
        arm = p.vertical;
        bends = p.bends;
        bothAdjusted = p.setBothAdjusted;
    }

    // 7. Commit.
    const bool localOnline = localMove && Online;
    RecordSnapshot before;
    const int selfIndex = gc->tileIndex(id());
    const int nbIndex = nb ? gc->tileIndex(nb->id()) : -1;
    auto& records = *G.tiles;
    auto validRecord = [&](int i) { return i >= 0 && i < static_cast<int>(records.size()); };
    // Taken before the halves are exchanged, the rules applied or the counts changed. Indexes are
    // checked because a tile may have no record.
    if (localOnline) {
        before.round = G;
        if (validRecord(selfIndex)) before.self = records[selfIndex];
        before.neighbourIndex = nbIndex;
        if (validRecord(nbIndex)) before.neighbour = records[nbIndex];
        if (nb) {
            before.neighbourLTile = nb->LTile;
            before.neighbourRTile = nb->RTile;
        }
        before.tilesLeft = gc->localP.tiles_left;
        before.pieceL = LValue;
        before.pieceR = RValue;
    }

    gc->StopChrono();
    if (glowing) {
        if (halo) halo->setEnabled(true);
        if (Handhalo) Handhalo->setEnabled(false);
    }
    // Only an opening sets exchange. The snapshot holds the halves as they were, so a failed send
    // turns them back.
    if (exchange) std::swap(LValue, RValue);
    bool linkedBack = false;
    if (localMove) {
        // The ends, the first and last tiles, the count and the tile records.
        const Placement done = apply(table, move);
        linkedBack = done.linkedBack;
        GameOrder = J = done.order;
    } else if (mode == PlaceMode::OnlineReplay) {
        // The server's state, taken over before the replay, already counts
        // this tile: counting it again would put the local player's next
        // move one tile ahead of the server, which refuses it.
        GameOrder = J;
    }
    if (bothAdjusted) G.adjustedGameL = G.adjustedGameR = true;
    // The link to the line goes on the side that touches it: a piece laid at the left end beside
    // tile 12 gets "12" as its RTile.
    if (nb) (leftEnd ? RTile : LTile) = std::to_string(nbIndex);
    glowing = false;
    placed = true;
    vertical = arm;
    gc->markLastPlayed(this);

    if (localOnline) {
        // The count and the turn move on before the send, and both go back if it fails.
        --gc->localP.tiles_left;
        gc->SetNextPlayer(gc->calculateNextPlayer(G.NextPlayer));
        // The neighbour's facing side is linked to this piece only if apply reported the link back
        // in the records.
        if (nb && linkedBack) (leftEnd ? nb->LTile : nb->RTile) = std::to_string(selfIndex);
        // Starts out as a failure, so a missing connection takes the same undo path as a refused
        // send.
        MessageSender::Result sent{false, "no connection to the game server"};
        if (gc->Net) sent = gc->Net->Do_send("gUpdate", nullptr);
        if (!sent.ok) {
            gc->debugLog("Exception: " + sent.error);
            // Everything the move changed goes back; the piece stays in the hand.
            G = before.round;
            if (validRecord(selfIndex)) records[selfIndex] = before.self;
            if (validRecord(before.neighbourIndex))
                records[before.neighbourIndex] = before.neighbour;
            if (nb) {
                nb->LTile = before.neighbourLTile;
                nb->RTile = before.neighbourRTile;
            }
            gc->localP.tiles_left = before.tilesLeft;
            LValue = before.pieceL;
            RValue = before.pieceR;
            placed = false;
            glowing = false;
            if (halo) halo->setEnabled(false);
            if (Handhalo) Handhalo->setEnabled(false);
            LTile = RTile = "-1";
            GameOrder = -1;
            vertical = false;
            return false;
        }
        // The clock was stopped at the commit and starts for the next player only once the send
        // has succeeded.
        gc->playersChrono("start");
    }

    // Placed after the undo's exit, so a piece that went back to the hand adds no bend. The count
    // is what the next piece at this end receives as its turns.
    if (bends) leftEnd ? gc->IncrementLTurns() : gc->IncrementRTurns();
    GlowEndTime = engine().time() + gc->WAIT2;
    catchUp();
    gameObject().setParent(&gc->gameObject(), true);
    SetDestination(at, engine::Quat::euler(0, K, 0));
    if (tileSound) tileSound->play();
    if (auto* body = gameObject().getComponent<engine::Rigidbody>()) body->sleep();

    // Only an offline game looks for the end of the round here. Online and watched moves just turn
    // off the previous player.
    if (Online || WATCHING) {
        startRoutine(gc->tileTurnOffPrevPlayer());
    } else if (gc->CheckEndOfRound()) {
        gc->startRoutine(gc->showEndOfRound());
    } else {
        startRoutine(gc->tileTurnOffPrevPlayer());
    }
    return true;
}

// Handles a tap on a local piece. False can mean that the arrows are now waiting for a choice, not
// only that the move was refused.
bool TileController::play_tile(const std::string& side) {
    if (placed || !GScript) return false;
    GameController* gc = GScript;
    // Stored before the arrows appear, because playLeft and playRight take the piece from here.
    gc->SelectedTile = id();
    const RoundControl& G = *gc->G;
    const bool hasTiles = G.LTile != "-1" || G.RTile != "-1";
    // True when the two halves match the two ends, in either order. With ends 3 and 5, a 5:3
    // brings up the arrows and a 3:1 is simply laid; if both ends are 3 there is nothing to
    // choose.
    const bool eitherEnd =
        (LValue == G.LValue && RValue == G.RValue) || (LValue == G.RValue && RValue == G.LValue);
    if (hasTiles && G.LValue != G.RValue && eitherEnd) {
        gc->ShowArrows();
        return false;
    }
    const std::string local = gc->localPlayerName();
    const bool online = gc->isOnline();
    // The other side is tried only if the first attempt returns false.
    const bool ok =
        place_tile(side, local, online, false) || place_tile(otherSide(side), local, online, false);
    // Once the round has a winner, a refused tap stays silent.
    if (!ok && G.Winner == -1) {
        if (wrongSound) wrongSound->play();
        shake();
    }
    return ok;
}

// Lays a named tile for a player, "local" standing for the player at this machine. The given side
// is tried first, then the other. The arrows are hidden whether or not the piece was laid, except
// that an empty tile name returns before anything happens.
void GameController::playTile(const std::string& tile, const std::string& player,
                              const std::string& side) {
    if (tile.empty()) return;
    const std::string who = player == "local" ? localPlayerName() : player;
    if (TileController* piece = findTile(tile)) {
        piece->swapping = false;
        const bool online = isOnline();
        if (!piece->place_tile(side, who, online, false) &&
            !piece->place_tile(otherSide(side), who, online, false))
            debugLog("Que pedo?");
    } else {
        debugLog("Que pedo?");
    }
    HideArrows();
}

// Answers the arrows shown by play_tile: the piece is the one tapped last. With none selected,
// playTile returns at once.
void GameController::playLeft(const std::string& player) {
    playTile(SelectedTile, player, "left");
}

void GameController::playRight(const std::string& player) {
    playTile(SelectedTile, player, "right");
}

// Makes sure that the piece of a given tile is in the player's hand and shows its real halves. If
// another seat holds it, it trades places with one of the player's pieces. False means that the
// piece, a hand object or a piece to trade was not found.
bool GameController::swapTiles(const std::string& player, const std::string& tile, bool endOfGame) {
    TileController* wanted = findTile(tile);
    if (!wanted) return false;
    // A copy, because wanted->owner is overwritten in the exchange before the chosen piece
    // receives the old owner.
    const std::string owner = wanted->owner;
    // The local hand holds its real tiles; a watcher holds none, and seat 0
    // is just one of the watched seats.
    if (owner == localPlayerName() && !tocayo && !watchingBehaviour) return true;
    engine::GameObject* ownerHand = handObject(GetPlayerNum(owner));
    if (!ownerHand) return false;
    if (wanted->placed) return true;

    if (owner != player) {
        engine::GameObject* playerHand = handObject(GetPlayerNum(player));
        if (!playerHand) return false;
        const std::vector<TileController*> pieces = handPieces(GetPlayerNum(player));
        if (pieces.empty()) return false;
        TileController* chosen = nullptr;
        if (endOfGame) {
            // At the end of the game a piece not yet marked is given up first, so that tiles
            // already revealed stay with their player. If all are marked, the last one goes.
            // During play the piece is picked at random.
            for (TileController* p : pieces)
                if (!p->swapped) {
                    chosen = p;
                    break;
                }
            if (!chosen) chosen = pieces.back();
            wanted->swapped = true;
        } else {
            chosen = pieces[engine().random().range(0, static_cast<int>(pieces.size()))];
        }
        wanted->swapping = chosen->swapping = true;
        wanted->owner = chosen->owner;
        chosen->owner = owner;
        chosen->swapped = false;
        wanted->catchUp();
        chosen->catchUp();
        // Both poses are read before either is written; otherwise the second piece would be put
        // where the first has just gone. The destinations are set to the same poses, so neither
        // piece travels back to its former place.
        const engine::Vec3 wantedAt = wanted->transform().position();
        const engine::Quat wantedTurn = wanted->transform().rotation();
        const engine::Vec3 chosenAt = chosen->transform().position();
        const engine::Quat chosenTurn = chosen->transform().rotation();
        wanted->transform().setPosition(chosenAt);
        wanted->transform().setRotation(chosenTurn);
        wanted->SetDestination(chosenAt, chosenTurn);
        chosen->transform().setPosition(wantedAt);
        chosen->transform().setRotation(wantedTurn);
        chosen->SetDestination(wantedAt, wantedTurn);
        chosen->gameObject().setParent(ownerHand, true);
        wanted->gameObject().setParent(playerHand, true);
        auto shown = [](engine::Renderer* r) { return r && r->enabled(); };
        // The wanted piece takes over the glow of the one it replaces, which must be read before
        // that one is switched off.
        if (wanted->halo) wanted->halo->setEnabled(shown(chosen->halo));
        if (wanted->Handhalo) wanted->Handhalo->setEnabled(shown(chosen->Handhalo));
        if (chosen->halo) chosen->halo->setEnabled(false);
        if (chosen->Handhalo) chosen->Handhalo->setEnabled(false);
    } else if (endOfGame) {
        wanted->swapped = true;
    }

    // The halves come from the tile's name, because a substitute may be showing blank faces. The
    // values are set with them so that face and value agree.
    const TileHalves halves = splitTileName(tile);
    wanted->showHalf(0, halves.first);
    wanted->showHalf(1, halves.second);
    wanted->LValue = halves.first;
    wanted->RValue = halves.second;
    if (!endOfGame) {
        // During play the piece also takes its links and order from the round's record, which an
        // online replay needs to find the neighbour. A negative link leaves the piece's reference
        // unchanged.
        const int index = tileIndex(tile);
        const auto& records = *G->tiles;
        if (index >= 0 && index < static_cast<int>(records.size())) {
            const Tile& rec = records[index];
            const auto& ds = wholeG->dominoes;
            if (rec.left_tile >= 0 && rec.left_tile < static_cast<int>(ds.size()))
                wanted->LTile = ds[rec.left_tile];
            if (rec.right_tile >= 0 && rec.right_tile < static_cast<int>(ds.size()))
                wanted->RTile = ds[rec.right_tile];
            wanted->GameOrder = rec.place_position;
        }
    }
    return true;
}

}  // namespace domino

namespace domino {

namespace {

// Interface objects looked up by tag, hidden ones included.
std::vector<engine::GameObject*> taggedObjects(engine::Engine& e, std::string_view tag) {
    // Inactive objects must be included, because HideArrows deactivates the arrows and ShowArrows
    // has to find them again.
    std::vector<engine::GameObject*> out;
    for (engine::GameObject* o : e.allObjects())
        if (!o->destroyed() && o->compareTag(tag)) out.push_back(o);
    return out;
}

}  // namespace

void GameController::ShowArrows() {
    // The interface owns the arrows when it is there; the tag search serves a
    // table driven without one.
    if (UIPanel) {
        UIPanel->ShowArrows();
        return;
    }
    // The arrows are turned a quarter when the line runs vertically.
    const float turn = GetVerticalGame() ? 90.0f : 0.0f;
    bool sounded = false;
    for (const char* tag : {"LeftArrow", "RightArrow"}) {
        for (engine::GameObject* arrow : taggedObjects(engine(), tag)) {
            arrow->transform().setLocalEulerAngles({0, 0, turn});
            arrow->setActive(true);
            // However many arrows carry the tag, one sound is played: that of the first left arrow
            // that has one.
            if (!sounded && std::string_view(tag) == "LeftArrow")
                if (auto* sound = arrow->getComponent<engine::AudioSource>()) {
                    sound->play();
                    sounded = true;
                }
        }
    }
}

void GameController::HideArrows() {
    if (UIPanel) {
        UIPanel->HideArrows();
        return;
    }
    for (const char* tag : {"LeftArrow", "RightArrow"})
        for (engine::GameObject* arrow : taggedObjects(engine(), tag)) arrow->setActive(false);
}

void GameController::disableRulesChange() {
    // The interface also greys the drop-down's arrow, as its enabling whitens it.
    if (UIPanel) {
        UIPanel->disableRulesChange();
        return;
    }
    // The drop-down is found even while inactive, through the true argument. If the button or the
    // drop-down is absent, nothing happens.
    if (engine::GameObject* button = engine().find("/Canvas/RankBar/Rules Button"))
        if (auto* rules = button->getComponentInChildren<engine::Dropdown>(true))
            rules->interactable = false;
}

}  // namespace domino
