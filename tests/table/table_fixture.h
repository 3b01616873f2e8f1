#pragma once
// A headless table: the board tagged "GameController" with its driver, the
// four hand objects, the tile template, a configuration and a connection
// that can be told to fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/game_controller.h"
#include "table/table_layout.h"
#include "table/tile_controller.h"
#include "platform/engine/engine.h"
#include "profile/client_config.h"
#include "scenes/table_objects.h"

namespace domino::table_test {

class FakeSender : public MessageSender {
  public:
    bool fail = false;
    std::vector<std::string> sent;
    Result Do_send(const std::string& cmd, const nlohmann::json&) override {
        if (fail) return {false, "socket closed"};
        sent.push_back(cmd);
        return {};
    }
};

class TableTest : public ::testing::Test {
  protected:
    engine::Engine eng;
    ClientConfig das;
    FakeSender net;
    GameController* gc = nullptr;
    engine::GameObject* board = nullptr;
    const std::vector<std::string> names{"Ana", "Este", "Norte", "Oeste"};

    void SetUp() override {
        registerTableBehaviours();
        registerTableTemplates(eng.resources());
        for (const char* clip :
             {"Sounds/tilePlace", "Sounds/tileWrong", "Sounds/tileDrop", "Sounds/tilePop"}) {
            engine::SoundClip c;
            c.path = clip;
            eng.resources().registerSound(clip, c);
        }
        board = eng.createObject("Board");
        board->setTag("GameController");
        gc = board->addComponent<GameController>();
        for (int s = 0; s < 4; ++s) eng.createObject(handObjectName(s));
        eng.runFrame();
        // Whatever the driver set up when it started, the tests set their own table.
        gc->stopAllRoutines();
        das.online = false;
        das.rules = "FID";
        das.player = names[0];
        gc->das = &das;
        gc->Net = &net;
        gc->mode = TableMode::Lobby;
        gc->wholeG->reset();
        gc->wholeG->players = names;
        gc->wholeG->teams = {"Gold", "Blue"};
        gc->wholeG->RoundsCount = 0;
        gc->G->reset(gc->wholeG->dominoes);
    }

    // The 28 pieces, made as a round is prepared.
    void makePieces(bool watchMode = false) {
        gc->startRoutine(gc->newTiles(watchMode));
        eng.runFor(watchMode ? 0.1 : 2.0);
    }

    TileController* piece(const std::string& id) const { return gc->findTile(id); }

    // Every piece on its way arrives at once; placed pieces then stay still.
    void settle() {
        for (TileController* t : eng.findObjectsOfType<TileController>()) {
            if (t->given) continue;
            // A piece in its hand row rests where the row shows.
            const TileController::View view = t->inHandRow
                                                  ? t->handView(t->destination)
                                                  : TileController::View{t->destination, 1};
            t->transform().setPosition(view.position);
            t->transform().setLocalScale({view.scale, view.scale, view.scale});
            t->transform().setRotation(t->rotation);
            if (t->placed) t->given = true;
        }
    }

    void fillPool() {
        gc->wholeG->tileAssignment.clear();
        for (int i = 0; i < 28; ++i) gc->wholeG->tileAssignment.push_back(i);
    }

    // Seat `seat` to move, then it plays `id` at `side` (solo).
    bool place(const std::string& id, const std::string& side, int seat) {
        gc->SetNextPlayer(names[seat]);
        return piece(id)->place_tile(side, names[seat], false, false);
    }

    // After a placement: the turn counters rise (WAIT1), the pieces arrive.
    void afterPlacement() {
        eng.runFor(gc->WAIT1 + 0.05);
        settle();
    }

    std::string markerPicture(const TileController* t, const char* name) const {
        engine::GameObject* m = t->gameObject().findDeep(name);
        if (!m) return "";
        auto* r = m->getComponent<engine::Renderer>();
        return r ? r->material.texture.path : "";
    }
};

}  // namespace domino::table_test
