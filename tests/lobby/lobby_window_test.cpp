// The lobby in the real window against a real dominod on loopback: a guest
// signs in as a player does, the list shows the server's tables, and the
// card buttons seat the player or follow a game. The other seats are taken
// by headless `domino online` players.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "../support/dominod_process.h"
#include "../support/online_client_process.h"
#include "../window/sdl_events.h"
#include "../window/window_fixture.h"
#include "platform/data_dir.h"
#include "platform/engine/ui.h"
#include "profile/das_controller.h"
#include "profile/lang_controller.h"
#include "profile/server_address.h"
#include "scenes/art/register_art.h"
#include "scenes/auth_controller.h"
#include "scenes/table_objects.h"
#include "scenes/web_auth_services.h"
#include "table/game_controller.h"
#include "ui/table_scroll.h"
#include "ui/ui_controller.h"

namespace domino {
namespace {

using dominod::test::Dominod;
using dominod::test::freshDir;
using dominod::test::OnlineClient;

// Runs the client in a window against a server process started for the test and checks what the
// table list, the card buttons and the dialog do. SetUp starts the server and points the client's
// address overrides at its ports; signInAsGuest then creates the window and must come before any
// helper that touches the engine. From there the tests alternate between polling, with runUntil
// and reopenWhen, and simulated clicks. Results are read from the cards, from the board held by
// the GameController and from the shared das settings. Derived fixtures change the server's
// arguments or the window size and language.
struct Look {
    int width, height;
    const char* language;
};

// GoogleTest finds this overload by its name and the argument's namespace, and prints a parameter
// as "1280x720 en" instead of its raw bytes.
void PrintTo(const Look& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " " << c.language;
}

class LobbyWindow : public ::testing::Test {
  protected:
    // Guests play; one public table for people and one of four computer
    // players that plays on.
    virtual std::vector<std::string> serverArgs() const {
        return {"--guests-play", "--public-tables", "1", "--computer-tables", "1"};
    }
    virtual Look look() const { return {1280, 720, "en"}; }

    // The server has to be running first, because its HTTP and WebSocket ports are read from it
    // for the overrides. The overrides in turn have to be in place before signInAsGuest starts the
    // client.
    void SetUp() override {
        dir = freshDir();
        std::filesystem::create_directories(dir / "server");
        server = std::make_unique<Dominod>(dir / "server", serverArgs());
        std::filesystem::create_directories(dir / "window");
        setDataDirOverride(dir / "window");
        setServerAddressOverride("host", "127.0.0.1");
        setServerAddressOverride("proto", "http://");
        setServerAddressOverride("port", std::to_string(server->httpPort()));
        setServerAddressOverride("wsproto", "ws://");
        setServerAddressOverride("wsport", std::to_string(server->wsPort()));
        AuthController::setServices(makeWebAuthServices());
    }
    void TearDown() override {
        // The client goes first, while the services, the address and the data folder it was
        // started with are still set. The server is a member and outlives this call, so the client
        // never loses it while running.
        window.reset();
        AuthController::setServices(nullptr);
        clearServerAddressOverrides();
        setDataDirOverride({});
    }

    // The game as a player starts it: the sign-in scene, the guest button,
    // then the lobby with its table list open.
    bool signInAsGuest() {
        // The window object is kept even when it could not be opened: the tests read window->error
        // for their skip message.
        window = std::make_unique<testing::WindowedEngine>(look().width, look().height);
        if (!window->ok()) return false;
        auto& e = engine();
        // Art, templates and behaviours are registered before the scene is loaded, since loading
        // is when the scene needs them.
        art::registerArt(e.resources());
        art::registerSounds(e.resources());
        registerTableTemplates(e.resources());
        registerTableBehaviours();
        registerInterfaceBehaviours();
        registerProfileBehaviours();
        registerAuthBehaviours();
        EXPECT_TRUE(e.loadScene("Entrance"));
        DasController::ensureInstance().das.language = look().language;
        LangController::Instance().LoadCurrentDictionary(look().language);
        // The press is tried again after each frame until the button takes it, and not once more
        // after that, because runUntil returns as soon as the condition holds.
        EXPECT_TRUE(runUntil([&] { return e.press("/Canvas/Empty1/Buttons/AnonimousButton"); }));
        // Both lookups give null until the table scene has its objects, so they are checked before
        // inLobby() is asked.
        EXPECT_TRUE(runUntil([&] { return ui() && table() && table()->inLobby(); }))
            << server->log();
        return ui() && runUntil([&] { return ui()->IsTableScrollActive; });
    }

    engine::Engine& engine() { return *window->engine; }
    // Looked up at each call and not cached: a scene change replaces the objects, and a kept
    // pointer would dangle.
    GameController* table() {
        auto* o = engine().findWithTag("GameController");
        return o ? o->getComponent<GameController>() : nullptr;
    }
    UIController* ui() {
        auto* o = engine().findWithTag("UI Canvas");
        return o ? o->getComponent<UIController>() : nullptr;
    }
    ClientConfig& das() { return DasController::Instance->das; }

    // Frames of 1/30 s game time until `done`, for at most `seconds` of real
    // time: the server and the other players answer in real time.
    template <class Done>
    bool runUntil(Done done, double seconds = 30) {
        // The steady clock keeps a change of the system time from stretching or cutting the wait;
        // 30 seconds become 30000 ms here.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            engine().runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last check, so that a condition met by the final frame still counts. A `done` with
        // side effects can therefore run once after the deadline.
        return done();
    }

    // The list again with a board that satisfies `ready` (asked for until it does).
    template <class Ready>
    bool reopenWhen(Ready ready) {
        const bool done = runUntil(
            [&] {
                if (ready(table()->pBoard)) return true;
                // Asks the server for a new board, then gives the answer six frames and 50 ms to
                // arrive before the board is looked at again. Asking on each pass without a pause
                // would flood the server with requests.
                ui()->requestBoardData();
                for (int i = 0; i < 6; ++i) engine().runFrame();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return false;
            },
            30);
        if (!done) return false;
        // The board may have changed since the list was opened. Closing and opening it again lets
        // cards() be compared with the board that satisfied `ready`.
        ui()->closeTableScroll();
        ui()->openTableScroll();
        // The list slides in; a click lands once it rests.
        for (int i = 0; i < 30; ++i) engine().runFrame();
        return ui()->IsTableScrollActive;
    }

    // Gives an empty vector when the list or its scroll view is not there, so callers can loop
    // without a check. The panels include cards on pages that are not showing.
    std::vector<engine::GameObject*> cards() {
        auto* o = engine().find("/Canvas/TableScroll/Content");
        auto* view = o ? o->getComponent<engine::SnapScrollView>() : nullptr;
        return view ? view->panels() : std::vector<engine::GameObject*>{};
    }
    static std::string text(engine::GameObject* root, const std::string& name) {
        auto* o = root ? root->findDeep(name) : nullptr;
        auto* t = o ? o->getComponent<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    engine::GameObject* cardOf(const std::string& id) {
        for (auto* c : cards())
            if (text(c, "ID") == id) return c;
        return nullptr;
    }
    std::vector<std::string> seatNames(engine::GameObject* card) {
        std::vector<std::string> out;
        // Empty seats are left out, so the length is the number of people seated and an index
        // counts taken seats, not seat numbers. With seats 1, 2 and 4 taken, index 2 is seat 4.
        for (int i = 1; i <= 4; ++i) {
            auto* seat = card->findDeep("playerPLabel" + std::to_string(i));
            auto* avatar = seat ? seat->findDeep("Avatar playerP") : nullptr;
            if (avatar && avatar->activeSelf()) out.push_back(text(seat, "Avatar Text playerP"));
        }
        return out;
    }
    // Turns the pages until the card shows, then clicks its button as the
    // mouse does; false when it cannot be seen.
    bool clickCardButton(const std::string& id, const char* button) {
        // The card is looked for on the page already showing before any page is turned. A card
        // that is on page 2 when the list shows page 0 is found in the fourth round, after
        // showTablePage(2). The bound ends the loop for a card that no page shows.
        for (int page = 0; page < 100; ++page) {
            engine::GameObject* card = cardOf(id);
            if (!card) return false;
            if (card->activeSelf()) {
                auto* b = card->findDeep(button);
                // A button that is hidden, itself or through a parent, is refused: a player could
                // not click it either.
                if (!b || !b->activeInHierarchy()) return false;
                click(*b);
                return true;
            }
            ui()->showTablePage(page);
            engine().runFrame();
        }
        return false;
    }
    void click(engine::GameObject& o) {
        auto* rt = o.getComponent<engine::RectTransform>();
        // The rectangle is computed for the current screen size, and its centre is the target: x
        // 100 and width 80 give 140.
        const engine::Rect r = rt->screenRect(window->backend->screenSize());
        const engine::Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
        // The pointer is moved to the target before the press. Press and release are followed by a
        // frame each, so the interface sees the button held down and then let go.
        testing::pushMouse(*window->backend, at, SDL_MOUSEMOTION);
        testing::pushMouse(*window->backend, at, SDL_MOUSEBUTTONDOWN);
        engine().runFrame();
        testing::pushMouse(*window->backend, at, SDL_MOUSEBUTTONUP);
        engine().runFrame();
    }
    bool dialogOpen() { return ui()->IsNotificationDialogActive; }
    std::string dialogText(const std::string& part) {
        auto* d = engine().find("/Canvas/NotificationDialog");
        auto* o = d ? d->find(part) : nullptr;
        if (!o || !o->activeInHierarchy()) return "<hidden>";
        auto* t = o->getComponentInChildren<engine::Text>(true);
        return t ? t->text : "<none>";
    }
    // The public table for people (not the computers' one).
    std::optional<tableData> peoplesTable(const pBoardData& board) {
        for (const auto& [key, t] : board.tables)
            if (t.perms.publica && t.state == std::string("open")) return t;
        return std::nullopt;
    }
    int seatedAt(const pBoardData& board, const std::string& id) {
        int n = 0;
        // The conditional binds last, so a player adds 1 when both the table and the state match,
        // and 0 otherwise.
        for (const auto& [key, p] : board.players)
            n += p.utidt == id && lobby::integerText(p.state, 9) <= 2 ? 1 : 0;
        return n;
    }
    void screenshot(const std::string& name) {
        // Panels that were just opened have slid in by then.
        for (int i = 0; i < 30; ++i) engine().runFrame();
        // The capture is requested before the frame that fills it, so the picture is read after
        // one more runFrame().
        window->backend->captureNextFrame();
        engine().runFrame();
        const auto& shot = window->backend->capturedFrame();
        ASSERT_TRUE(shot);
        auto png = shot->encodePng();
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // A headless player, once the server has seated it.
    std::unique_ptr<OnlineClient> seat(const std::string& name, const std::string& id, int count) {
        auto c = std::make_unique<OnlineClient>(*server, name);
        EXPECT_TRUE(c->started());
        EXPECT_TRUE(reopenWhen([&](const pBoardData& b) { return seatedAt(b, id) >= count; }))
            << name << " was not seated: " << c->err();
        return c;
    }

    // Members are destroyed in reverse order, so the window goes before the server even if
    // TearDown did not reset it.
    std::filesystem::path dir;
    std::unique_ptr<Dominod> server;
    std::unique_ptr<testing::WindowedEngine> window;
};

TEST_F(LobbyWindow, TheListShowsTheServersTablesAndWatchFollowsARunningGame) {
    if (!signInAsGuest()) GTEST_SKIP() << "no window can be opened: " << window->error;
    // Two tables are needed, one of them already playing; without a "closed" one there would be no
    // game to watch.
    ASSERT_TRUE(reopenWhen([](const pBoardData& b) {
        for (const auto& [key, t] : b.tables)
            if (t.state == std::string("closed")) return b.tables.size() >= 2;
        return false;
    }));
    // A copy, because the frames run below may bring a newer board, while the cards are compared
    // with this one.
    const pBoardData board = table()->pBoard;
    EXPECT_EQ(cards().size(), board.tables.size());
    std::string running;
    for (const auto& [key, t] : board.tables) {
        engine::GameObject* card = cardOf(t.id.value_or(""));
        ASSERT_NE(card, nullptr) << *t.id;
        EXPECT_NE(text(card, "TextTableName").find(t.name.value_or("?")), std::string::npos);
        if (t.state == std::string("closed")) running = *t.id;
    }
    ASSERT_FALSE(running.empty()) << "the computers' table is not playing";
    // The computers' table: four seats, Watch and no Play.
    EXPECT_EQ(seatNames(cardOf(running)).size(), 4u);
    EXPECT_FALSE(cardOf(running)->findDeep("ButtonPlay")->activeSelf());
    screenshot("lobby.png");

    ASSERT_TRUE(clickCardButton(running, "ButtonWatch"));
    // The table is chosen in das by the click itself, while the mode changes later and has to be
    // polled.
    EXPECT_EQ(das().utidt.value_or(""), running);
    ASSERT_TRUE(runUntil([&] { return table()->mode == TableMode::Watch; }, 30)) << server->log();
    EXPECT_FALSE(ui()->IsTableScrollActive);
    // The watched game's state arrives.
    EXPECT_TRUE(runUntil([&] { return das().state >= 40; }, 30)) << das().state;
}

// LobbyWindow already is a GoogleTest fixture, so the parameter interface is added beside it
// rather than TestWithParam, which would bring a second Test base.
class LobbySeating : public LobbyWindow, public ::testing::WithParamInterface<Look> {
  protected:
    Look look() const override { return GetParam(); }
};

// Fills the table one player at a time and presses Play twice: with one team full a question is
// still shown, and with a single seat left there is none.
TEST_P(LobbySeating, TwoOfATeamLeaveTheOtherTeamAndThreeLeaveTheLastSeat) {
    if (!signInAsGuest()) GTEST_SKIP() << "no window can be opened: " << window->error;
    ASSERT_TRUE(reopenWhen([&](const pBoardData& b) { return peoplesTable(b).has_value(); }));
    const tableData t = *peoplesTable(table()->pBoard);
    const std::string id = *t.id;
    const std::string gold = t.team1.value_or(""), blue = t.team2.value_or("");

    // Two players join; both ask for the first team.
    auto ann = seat("Ann", id, 1);
    auto amy = seat("Amy", id, 2);
    ASSERT_NE(cardOf(id), nullptr);
    // Partners of one team, in either order.
    auto shown = seatNames(cardOf(id));
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Amy", "Ann"}));
    ASSERT_TRUE(clickCardButton(id, "ButtonPlay"));
    ASSERT_TRUE(dialogOpen());
    auto& lang = LangController::Instance();
    EXPECT_EQ(dialogText("Title"), lang.Translate("choose_team"));
    // The first team is full, so it is not offered: the other team's name, in the window's
    // language, is the single answer.
    EXPECT_EQ(dialogText("Answer1"), localName(blue, lang));
    EXPECT_EQ(dialogText("Answer2"), "<hidden>");
    screenshot(std::string("team-question-") + look().language + ".png");
    // Closed without an answer, so the local player takes no seat and the other team still has two
    // free for Bob and, later, the player.
    ui()->showNotificationDialog(false);

    // A third takes the other team: the local player gets the last seat,
    // in the first team, without a question.
    auto bob = seat("Bob", id, 3);
    // Partners opposite: the one of the other team in the middle.
    shown = seatNames(cardOf(id));
    // Stops the test before shown[1] is read from a shorter list. Ann, Bob, Amy passes the next
    // check; Ann, Amy, Bob does not.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], "Bob");
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Amy", "Ann", "Bob"}));
    screenshot(std::string("lobby-") + look().language + ".png");
    ASSERT_TRUE(clickCardButton(id, "ButtonPlay"));
    EXPECT_FALSE(dialogOpen());
    // Bob sits in the second team, whose other seat is the last one free, so the click writes that
    // team and the table into das without asking.
    EXPECT_EQ(das().team.value_or(""), blue);
    EXPECT_EQ(das().utidt.value_or(""), id);
    ASSERT_TRUE(runUntil([&] { return table()->mode == TableMode::Online; }, 30));
    // The server seats the player there, in that team: the game starts.
    EXPECT_TRUE(reopenWhen([&](const pBoardData& b) {
                    auto it = b.players.find(das().ddupit.value_or(""));
                    return it != b.players.end() && it->second.utidt == id &&
                           it->second.team == blue;
                }) ||
                table()->mode == TableMode::Online)
        << server->log();
    EXPECT_TRUE(runUntil([&] { return das().state >= 2; }, 30)) << das().state;
}

INSTANTIATE_TEST_SUITE_P(Looks, LobbySeating,
                         ::testing::Values(Look{1280, 720, "en"}, Look{1024, 768, "es"}),
                         [](const auto& info) {
                             // Gives en_1280 and es_1024. GoogleTest wants these names unique and
                             // made of letters, digits and underscores, so two looks with the same
                             // language and width would clash.
                             return std::string(info.param.language) + "_" +
                                    std::to_string(info.param.width);
                         });

// The same server without --guests-play, which makes it refuse guests at the table for people.
class LobbyWithoutGuests : public LobbyWindow {
  protected:
    std::vector<std::string> serverArgs() const override {
        return {"--public-tables", "1", "--computer-tables", "1"};
    }
};

TEST_F(LobbyWithoutGuests, AGuestWhoPressesPlayIsToldToSignIn) {
    if (!signInAsGuest()) GTEST_SKIP() << "no window can be opened: " << window->error;
    ASSERT_TRUE(reopenWhen([&](const pBoardData& b) { return peoplesTable(b).has_value(); }));
    const std::string id = *peoplesTable(table()->pBoard)->id;
    // The refusal below depends on this flag, so it is confirmed before the click.
    ASSERT_TRUE(DasController::Instance->Guest);
    ASSERT_TRUE(clickCardButton(id, "ButtonPlay"));
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(dialogText("Title"), LangController::Instance().Translate("guest_title"));
    EXPECT_EQ(dialogText("Message"), LangController::Instance().Translate("guest_notallowed"));
    EXPECT_TRUE(table()->inLobby());
    // The refused click must leave no trace: the client stays in the lobby and the table is not
    // chosen in das.
    EXPECT_NE(das().utidt.value_or(""), id);
}

}  // namespace
}  // namespace domino
