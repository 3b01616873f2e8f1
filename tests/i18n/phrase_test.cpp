// Phrases made of keys and names, shown through a text's maker: made again in
// the language of the moment, as a table started in it would write them.
#include "profile/phrase.h"

#include <gtest/gtest.h>

#include "platform/assets.h"
#include "platform/engine/ui.h"
#include "profile/lang_controller.h"

namespace domino {
namespace {

// Checks that a Phrase holds no finished text: it is built once and turned into words by in(lang),
// with the dictionary loaded at that moment. The first test builds four phrases and reads them
// again after each of three dictionary loads. The second hands a phrase to engine::Text objects
// through a maker, so that rebuild() follows a language change until something else writes the
// text.
TEST(Phrase, KeysAndTableNamesFollowTheLanguage) {
    LangController lang(assetsDir());
    const Phrase blocked = Phrase::key("closed") + ": " + Phrase::name("East");
    const Phrase team = Phrase::name("Ouro") + " / " + Phrase::name("Rosa Maria");
    const Phrase own = playerName("West", "West") + " " + playerName("Norte", "West");
    const Phrase order = Phrase::made(
        [](const LangController& l) { return l.currentLanguage() == "en" ? "first" : "then"; });
    struct Case {
        const char* language;
        const char* blocked;
        const char* team;
        const char* own;
        const char* order;
    };
    for (const Case& c :
         {Case{"en", "Blocked: East", "Gold / Rosa Maria", "West North", "first"},
          Case{"es", "Cerrado: Este", "Oro / Rosa Maria", "West Norte", "then"},
          Case{"pt", "Fechado: Leste", "Ouro / Rosa Maria", "West Norte", "then"}}) {
        ASSERT_TRUE(lang.LoadCurrentDictionary(c.language));
        EXPECT_EQ(blocked.in(lang), c.blocked) << c.language;
        EXPECT_EQ(team.in(lang), c.team) << c.language << ": a name that is no text stays";
        EXPECT_EQ(own.in(lang), c.own) << c.language << ": the player's own name stays as typed";
        EXPECT_EQ(order.in(lang), c.order) << c.language;
    }
}

TEST(Phrase, AMadeTextIsMadeAgainUntilItIsWrittenOver) {
    LangController lang(assetsDir());
    engine::Text shown, written;
    const Phrase next = Phrase::key("nextP") + ": ";
    shown.setMade([&] { return next.in(lang); });
    written.setMade([&] { return next.in(lang); });
    // setMade has already run the maker, with no rebuild() in between. The test has loaded no
    // dictionary yet, so the English word comes from the controller as constructed.
    EXPECT_EQ(shown.text, "Next: ");
    // The field is assigned directly, with no call that tells the Text about it, so rebuild() has
    // to find out by itself that the maker no longer owns the text.
    written.text = "12:04";  // a clock took the text over

    lang.LoadCurrentDictionary("pt");
    EXPECT_TRUE(shown.rebuild());
    EXPECT_EQ(shown.text, "Próximo: ");
    EXPECT_FALSE(written.rebuild());
    EXPECT_EQ(written.text, "12:04");
    lang.LoadCurrentDictionary("es");
    EXPECT_FALSE(written.rebuild()) << "once written over, the maker is gone";
    EXPECT_EQ(written.text, "12:04");
    EXPECT_TRUE(shown.rebuild());
    EXPECT_EQ(shown.text, "Sigue: ");
}

}  // namespace
}  // namespace domino
