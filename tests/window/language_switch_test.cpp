// A language switch in the middle of a solo game, read off the drawn frame:
// every text the window draws afterwards is in the new language, seat
// names, team names, the bottom bar and the round's end banner included,
// as a table started in that language would show them.
#include <cctype>
#include <set>
#include <sstream>

#include "profile/lang_controller.h"
#include "table_fixture.h"

namespace domino::testing {
namespace {

struct Switch {
    const char* from;
    const char* to;
};

void PrintTo(const Switch& c, std::ostream* os) {
    *os << c.from << " to " << c.to;
}

class WindowLanguageSwitchTest : public WindowTableTest,
                                 public ::testing::WithParamInterface<Switch> {
  protected:
    void SetUp() override {
        WindowTableTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) w->backend->setDrawing(false);
    }

    // The settings menu's language button, pressed with the mouse.
    void pressLanguage() {
        ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton"));
        e->runFrames(2);
        ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton/Settings/LanguageButton"));
        e->runFrames(3);
        ASSERT_TRUE(clickObject("/Canvas/RankBar/SettingsButton"));  // the menu closes
        e->runFrames(2);
    }
    void switchTo(const std::string& code) {
        for (int i = 0; i < 3 && lang().currentLanguage() != code; ++i) pressLanguage();
        ASSERT_EQ(lang().currentLanguage(), code);
    }
    static LangController& lang() { return LangController::Instance(); }

    // The texts of a drawn frame.
    std::vector<std::string> drawn() {
        w->backend->setDrawing(true);
        e->runFrames(2);
        std::vector<std::string> out;
        for (const auto& [text, where] : w->backend->drawnTexts()) out.push_back(text);
        w->backend->setDrawing(false);
        return out;
    }

    static bool letter(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
    // `word` stands in `text` as a word of its own.
    static bool holdsWord(const std::string& text, const std::string& word) {
        for (std::size_t at = text.find(word); at != std::string::npos;
             at = text.find(word, at + 1)) {
            const bool before = at > 0 && letter(text[at - 1]);
            const std::size_t end = at + word.size();
            const bool after = end < text.size() && letter(text[end]);
            if (!before && !after) return true;
        }
        return false;
    }
    // The texts of `from` that `to` never uses: none may be drawn after the
    // switch. Short words and texts with markers are left out.
    static std::vector<std::string> wordsOnlyIn(const std::string& from, const std::string& to) {
        const auto& dicts = lang().allDictionaries;
        std::set<std::string> kept;
        for (const auto& [key, text] : dicts.find(to)->second) kept.insert(text);
        std::vector<std::string> out;
        for (const auto& [key, text] : dicts.find(from)->second)
            if (text.size() >= 4 && !kept.count(text) && text.find("VALUE") == std::string::npos &&
                text.find("NUMBER") == std::string::npos && text.find("MONEY") == std::string::npos)
                out.push_back(text);
        return out;
    }
    static std::string joined(const std::vector<std::string>& texts) {
        std::ostringstream o;
        for (const auto& t : texts) o << "[" << t << "] ";
        return o.str();
    }
    // Everything drawn is in `to`, and the named texts are among it.
    // The player's own name (a guest's "Guest ...") is the player's, not a
    // text of the dictionaries.
    void expectAllIn(const std::vector<std::string>& texts, const Switch& s,
                     const std::vector<std::string>& expected) {
        const std::string own = profile->holder->das.player.value_or("");
        for (std::string text : texts) {
            if (!own.empty())
                for (auto at = text.find(own); at != std::string::npos; at = text.find(own))
                    text.erase(at, own.size());
            for (const std::string& old : wordsOnlyIn(s.from, s.to))
                EXPECT_FALSE(holdsWord(text, old))
                    << "\"" << text << "\" still reads \"" << old << "\" (" << s.from << ") after "
                    << "the switch to " << s.to;
        }
        for (const std::string& want : expected) {
            bool found = false;
            for (const std::string& text : texts) found |= holdsWord(text, want);
            EXPECT_TRUE(found) << "\"" << want << "\" is not drawn; drawn: " << joined(texts);
        }
    }
    std::string in(const char* key, const char* code) { return lang().Find(key, code); }
};

TEST_P(WindowLanguageSwitchTest, EveryDrawnTextFollowsASwitchMidGame) {
    const Switch s = GetParam();
    switchTo(s.from);
    ASSERT_TRUE(clickObject("/Canvas/RankBar/Solo Button"));
    ASSERT_TRUE(
        e->runUntil([&] { return driver->nextGameOffered && e->find("/Canvas/GameButton"); }, 10));
    ASSERT_TRUE(clickObject("/Canvas/GameButton"));
    // A few moves in: the bottom bar names the seat to play and the next one.
    ASSERT_TRUE(e->runUntil([&] { return driver->G->TileCount >= 3; }, 90));
    e->runFor(1);

    switchTo(s.to);
    const std::vector<std::string> mid = drawn();
    expectAllIn(mid, s, {in("eP", s.to), in("nP", s.to), in("wP", s.to), in("nextP", s.to) + ":"});

    // On to the round's end: the banner names the winner, the bottom bar
    // says what happened; switched back and forth, both follow.
    ASSERT_TRUE(e->runUntil([&] { return driver->G->Winner >= 0; }, 240));
    e->runFor(1.5);  // the end-of-round banner
    switchTo(s.from);
    switchTo(s.to);
    const std::string outcome = in(driver->G->GameBlocked ? "closed" : "wins", s.to) + "!";
    expectAllIn(drawn(), s, {outcome});
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLanguageSwitchTest,
                         ::testing::Values(Switch{"en", "es"}, Switch{"es", "pt"}),
                         [](const auto& info) {
                             return std::string(info.param.from) + "_to_" + info.param.to;
                         });

}  // namespace
}  // namespace domino::testing
