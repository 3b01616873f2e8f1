// The ranking tab: who the board ranks and in which order, what a row shows,
// and the players' pictures fetched from the web API's host (a local
// scripted server), the generic avatar staying where a picture cannot be had.
#include <thread>

#include "../support/scripted_http.h"
#include "net/game_web.h"
#include "platform/image.h"
#include "platform/image_codec.h"
#include "table_ui_fixture.h"
#include "ui/ranking.h"

namespace domino::testing {
namespace {


// Builds a player who is listed by default: gcmins "-1" and a rank above zero. Both positions are
// equal, so no arrow shows unless a test changes prev_position. Statistics are left unset, which
// lets a test check how a missing one is displayed.
playerData ranked(const std::string& name, int position, const char* gcmins = "-1",
                  float globalRank = 1.5f) {
    playerData p;
    p.ddupit = "id-" + name;
    p.name = name;
    p.gcmins = gcmins;
    p.global_rank = globalRank;
    p.position = position;
    p.prev_position = position;
    return p;
}

TEST(RankingOrder, ListsTenRegisteredRankedPlayersLowestPositionFirst) {
    // The map keys say nothing about rank, so the order of the result has to come from the
    // position field.
    pBoardData board;
    // Twelve ranked players in no order, and three that are never listed.
    const int positions[] = {7, 3, 12, 1, 9, 4, 11, 2, 10, 5, 8, 6};
    for (int i = 0; i < 12; ++i)
        board.players["k" + std::to_string(i)] =
            ranked("P" + std::to_string(positions[i]), positions[i]);
    // Each of these three differs from a listed player in gcmins or in rank. Their position 0
    // sorts before 1, so any of them that got through would head the list and break the
    // comparison.
    board.players["guest"] = ranked("Guest", 0, "-2");
    board.players["seated"] = ranked("Seated", 0, "5");
    board.players["unranked"] = ranked("Unranked", 0, "-1", 0);

    std::vector<std::string> names;
    for (const playerData* p : ranking::rankedPlayers(board)) names.push_back(*p->name);
    // The cut to ten has to follow the sort. Ten players taken in the order of the array would
    // include P12 and P11 and miss P8 and P6.
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9",
                                               "P10"}));
    EXPECT_TRUE(ranking::rankedPlayers(pBoardData{}).empty());
}

TEST(RankingOrder, RibbonArrowAndAverageTime) {
    struct Ribbon {
        int position;
        const char* picture;
    };
    // Positions 1 to 3 have their own ribbon and the rest share one. That includes 0, which lies
    // below the first place and must not be taken for it.
    for (const Ribbon& r :
         {Ribbon{1, "ribbon1st"}, Ribbon{2, "ribbon2nd"}, Ribbon{3, "ribbon3th"},
          Ribbon{4, "ribbonNth"}, Ribbon{0, "ribbonNth"}, Ribbon{57, "ribbonNth"}})
        EXPECT_EQ(ranking::ribbonPicture(r.position), std::string("Images/UI/Panels/") + r.picture);
    // From 5 to 3 the number went down: the down arrow.
    EXPECT_EQ(ranking::arrowPicture(3, 5), "Images/UI/Panels/DownArrow");
    // The current position is the first argument and the previous one the second. The arrow
    // follows the number and not the player's fortune, so a climb from 5 to 3 points down.
    EXPECT_EQ(ranking::arrowPicture(5, 3), "Images/UI/Panels/UpArrow");
    // An unchanged position gives no picture at all, and the row then turns its arrow off.
    EXPECT_FALSE(ranking::arrowPicture(4, 4));

    struct Time {
        float minutes;
        const char* text;
    };
    // The fraction of a minute becomes seconds: 0.25 x 60 gives the 15 in "12:15". Minutes are not
    // turned into hours, so 125 stays "125:00", and a negative time reads as zero.
    for (const Time& t : {Time{0, "00:00"}, Time{1.5f, "01:30"}, Time{12.25f, "12:15"},
                          Time{125, "125:00"}, Time{-3, "00:00"}})
        EXPECT_EQ(ranking::averageTime(t.minutes), t.text) << t.minutes;
}

// Adds a local scripted server to the table scene and points the web client at it, so pictures are
// requested and answered over HTTP without leaving the machine.
class RankingTest : public TableUiTest {
  protected:
    static constexpr const char* kRoot = "/Canvas/TabsPanel/RankingPanel/PanelContent";
    void SetUp() override {
        TableUiTest::SetUp();
        // A failed assertion in the base SetUp only returns from that function. Without this check
        // the code below would go on with a scene that was not built.
        if (HasFatalFailure()) return;
        ASSERT_NE(GameWeb::Instance(), nullptr) << "the scene brings the web client";
        pointWebAt(http.base());
    }
    // Looks the rows up afresh on each call, because filling the tab again replaces them. Rows
    // already marked as destroyed are skipped, as are children without a playerText. An absent
    // list gives an empty result.
    std::vector<engine::GameObject*> rows() {
        std::vector<engine::GameObject*> out;
        engine::GameObject* content = e->find(std::string(kRoot) + "/Scroll View/Viewport/Content");
        if (!content) return out;
        for (engine::GameObject* row : content->children())
            if (!row->destroyed() && row->findDeep("playerText")) out.push_back(row);
        return out;
    }
    static std::string textIn(engine::GameObject* row, const char* name) {
        engine::GameObject* o = row->findDeep(name);
        return o ? o->getComponent<engine::Text>()->text : "<none>";
    }
    static engine::Image* imageIn(engine::GameObject* row, const char* name) {
        engine::GameObject* o = row->findDeep(name);
        return o ? o->getComponent<engine::Image>() : nullptr;
    }
    // Answers come from a real server, so waiting goes by real time and not by a number of frames.
    bool runUntil(const std::function<bool()>& done) { return runInRealTimeUntil(done); }
    ScriptedHttp http;
};

TEST_F(RankingTest, TheBoardFillsTheRowsInOrderWithTheirNumbersAndPictures) {
    engine::GameObject* tab = e->find("/Canvas/TabsPanel/RankingPanel/PanelTab");
    ASSERT_NE(tab, nullptr);
    // Without board data the tab waits, and filling it changes nothing.
    ui->populateRankingPrefab();
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(tab->getComponent<engine::Button>()->interactable);

    pBoardData board;
    // Ana has moved from 3 to 1, which should show the down arrow. Her games lost are left unset
    // to test the fallback to "0".
    playerData first = ranked("Ana", 1);
    first.country = "MX";
    first.coins_balance = 12345;
    first.current_level = 7;
    first.experience_points = 4200;
    first.games_won = "31";
    first.zapatos_lost = "2";
    first.average_play_time = 7.5f;
    first.prev_position = 3;
    first.picture = "img/spool/ana.png";
    playerData second = ranked("Beto", 2);
    second.coins_balance = -100;
    second.picture = "img/spool/missing.png";
    playerData third = ranked("Carla", 3);
    third.picture = "http://elsewhere.example/carla.png";  // never fetched
    // The key becomes the name of the row, while the place in the list comes from the position.
    board.players = {{"c", third}, {"a", first}, {"b", second}};
    driver->pBoard = board;
    Image picture(4, 4);
    // The body has to be a real PNG, since the picture is decoded before it can replace the
    // avatar.
    const auto png = encodePng(picture);
    // Both answers are scripted before the tab is filled, because filling it starts the requests.
    http.answer("img/spool/ana.png", {200, std::string(png.begin(), png.end())});
    http.answer("img/spool/missing.png", {404, "no such picture"});

    ui->populateRankingPrefab();
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_TRUE(tab->getComponent<engine::Button>()->interactable) << "the tab opens now";
    EXPECT_EQ(textOf(std::string(kRoot) + "/Ribbon2/Text"), T("statistics_ranking_title"));
    EXPECT_EQ(textOf(std::string(kRoot) + "/Headers/games_wonText"),
              T("statistics_games_won_abbr"));
    EXPECT_TRUE(
        sameColour(colourOf(std::string(kRoot) + "/Headers/games_abandonedText"), ui::RED_HALO));

    engine::GameObject* ana = rows()[0];
    EXPECT_EQ(ana->name(), "a");
    EXPECT_EQ(textIn(ana, "playerText"), "Ana");
    EXPECT_EQ(textIn(ana, "positionText"), "1");
    EXPECT_EQ(textIn(ana, "coins_balanceText"), "$12,345");
    EXPECT_EQ(textIn(ana, "levelText"), "7");
    EXPECT_EQ(textIn(ana, "experience_pointsText"), "4,200");
    EXPECT_EQ(textIn(ana, "games_wonText"), "31");
    EXPECT_EQ(textIn(ana, "games_lostText"), "0");  // no statistic reads 0
    EXPECT_EQ(textIn(ana, "zapatos_lostText"), "2");
    EXPECT_EQ(textIn(ana, "av_elapsed_timeText"), "07:30");
    EXPECT_EQ(imageIn(ana, "positionImage")->sprite.path, "Images/UI/Panels/ribbon1st");
    EXPECT_EQ(imageIn(ana, "flagImage")->sprite.path, "Images/fl/MX");
    EXPECT_TRUE(imageIn(ana, "arrowImage")->enabled());
    EXPECT_EQ(imageIn(ana, "arrowImage")->sprite.path, "Images/UI/Panels/DownArrow");
    engine::GameObject* beto = rows()[1];
    EXPECT_EQ(textIn(beto, "coins_balanceText"), "-$100");
    EXPECT_FALSE(imageIn(beto, "arrowImage")->enabled());
    EXPECT_EQ(textIn(rows()[2], "playerText"), "Carla");

    // Every avatar starts generic; Ana's own picture replaces hers, a picture
    // the host does not have and one from elsewhere leave the generic one.
    auto avatar = [&](int i) { return imageIn(rows()[i], "RawImage")->sprite.path; };
    // This has to come before any frame is run, while no answer can have replaced a picture. The
    // file name goes on after the prefix, so just its beginning is compared.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(avatar(i).rfind("Images/Avatars/genericP/genericP", 0), 0u) << avatar(i);
    const std::string betoGeneric = avatar(1), carlaGeneric = avatar(2);
    // Both conditions are needed. A request may have reached the server while its answer is still
    // on the way, and nothing pending does not show that both pictures were asked for.
    ASSERT_TRUE(
        runUntil([&] { return http.requests() >= 2 && GameWeb::Instance()->pending() == 0; }));
    e->runFrames(2);
    EXPECT_EQ(avatar(0), "img/spool/ana.png");
    EXPECT_EQ(avatar(1), betoGeneric);
    EXPECT_EQ(avatar(2), carlaGeneric);
    // Two requests, Ana's and Beto's: the picture from another host caused none.
    EXPECT_EQ(http.requests(), 2);

    // Filled again (a new board, a language switch), the rows are made anew:
    // the picture that came is shown at once and the missing one is not asked
    // for again.
    ui->populateRankingPrefab();
    e->runFrames(2);
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(avatar(0), "img/spool/ana.png");
    // The generic avatar must depend on the player and not on chance, or faces would change with
    // each refill.
    EXPECT_EQ(avatar(1), betoGeneric) << "the same generic avatar for the same player";
    // Waits until nothing is pending, so that a repeated request would have been counted by the
    // time the total is compared.
    ASSERT_TRUE(runUntil([&] { return GameWeb::Instance()->pending() == 0; }));
    EXPECT_EQ(http.requests(), 2);
}

}  // namespace
}  // namespace domino::testing
