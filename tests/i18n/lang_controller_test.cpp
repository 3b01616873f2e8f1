/*
 * Exercises dictionary loading, text lookup, language switching and the small label helpers around
 * them. Most tests write JSON into a private temporary folder, build a controller on it, then
 * check the lookups and what reached the log. The controller reads its dictionaries while it is
 * being constructed, so files and registered texts have to be in place before that point. Tests
 * that look at messages pass in a recording sink, except the last one, which captures the engine's
 * log. The later tests follow a button label through a language switch and check the key that
 * carries its meaning across.
 */
#include "profile/lang_controller.h"

#include "platform/engine/log.h"
#include "platform/engine/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using domino::LangController;

namespace {

// A throwaway assets folder with the dictionary files a test writes.
class DictionaryFolder {
  public:
    // The process id keeps test processes running side by side apart, and the counter separates
    // folders made within one process: process 4242 gets domino_i18n_4242_0, then
    // domino_i18n_4242_1. The i18n subfolder is created here because write() only opens a file and
    // does not create directories.
    DictionaryFolder() {
        root_ = fs::temp_directory_path() /
                ("domino_i18n_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        fs::create_directories(root_ / "i18n");
    }
    // The error_code overload reports a failed removal through ec instead of throwing a
    // filesystem_error out of a destructor. The result is ignored, so a leftover folder does not
    // fail a test.
    ~DictionaryFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // controller built on the next line reads the whole text. Writing the same code twice replaces
    // the earlier file. Binary mode keeps the bytes exactly as given, which matters for the UTF-8
    // and garbage cases.
    void write(const std::string& code, const std::string& text) const {
        std::ofstream(root_ / "i18n" / (code + ".json"), std::ios::binary) << text;
    }
    const fs::path& root() const { return root_; }

  private:
    // Shared by all folders of the process and never reset, so a name is not used again after its
    // folder is gone.
    static inline int counter_ = 0;
    fs::path root_;
};

// Builds the JSON of a dictionary file by joining strings: {{"a", "b"}} becomes
// {"items":[{"key":"a","value":"b"}]}, and an empty list gives {"items":[]}. Nothing is escaped,
// so keys and values must not contain quotes or backslashes; tests that need odd JSON write it out
// by hand.
std::string dictionary(std::initializer_list<std::pair<const char*, const char*>> items) {
    std::string text = R"({"items":[)";
    bool first = true;
    for (const auto& [key, value] : items) {
        if (!first) text += ",";
        first = false;
        text += std::string(R"({"key":")") + key + R"(","value":")" + value + R"("})";
    }
    return text + "]}";
}

// Collects the controller's messages for a test to search. The sink captures this object's
// address, so a Logged must stay where it is and outlive every controller that holds its sink.
struct Logged {
    std::vector<std::string> lines;
    LangController::LogSink sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    // A substring search line by line, so tests depend on a file name or key appearing in a
    // message but not on its exact wording.
    bool mentions(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Three complete dictionaries with the same four keys. The texts of "start", "next" and
// "gameBtnImage" differ within each language, which lets a label be traced back to one key.
class ThreeLanguages : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("en", dictionary({{"start", "New game"},
                                       {"next", "Next round"},
                                       {"gameBtnImage", "Play"},
                                       {"Gold", "Gold"}}));
        folder.write("es", dictionary({{"start", "Nueva partida"},
                                       {"next", "Siguiente ronda"},
                                       {"gameBtnImage", "Jugar"},
                                       {"Gold", "Dorado"}}));
        folder.write("pt", dictionary({{"start", "Novo jogo"},
                                       {"next", "Próxima rodada"},
                                       {"gameBtnImage", "Jogar"},
                                       {"Gold", "Dourado"}}));
        // Built last, because construction is what reads the three files; a file written after
        // this line would not be in the controller.
        lang = std::make_unique<LangController>(folder.root(), logged.sink());
    }
    // Members are destroyed in reverse order, so the controller goes first, then the log its sink
    // writes to, then the folder. Keep lang declared after logged.
    DictionaryFolder folder;
    Logged logged;
    std::unique_ptr<LangController> lang;
};

TEST_F(ThreeLanguages, LoadsAllThreeWithEnglishCurrent) {
    // A clean load is silent, which is what gives the log checks of the broken-file tests their
    // meaning.
    EXPECT_TRUE(logged.lines.empty());
    EXPECT_EQ(lang->currentLanguage(), "en");
    EXPECT_EQ(lang->Translate("start"), "New game");
    EXPECT_EQ(lang->Find("Gold", "es"), "Dorado");
    EXPECT_EQ(lang->Find("Gold", "pt"), "Dourado");
    EXPECT_EQ(lang->allDictionaries.size(), 3u);
}

TEST_F(ThreeLanguages, MissingKeysAndLanguagesReadDash) {
    struct Case {
        const char* key;
        const char* language;
    };
    // Keys and language codes are matched exactly: no case folding and no trimming, so "EN" and
    // "en " are as unknown as "fr".
    for (const Case& c : std::initializer_list<Case>{{"nothing", "en"},
                                                     {"", "en"},
                                                     {"START", "en"},  // keys are case-sensitive
                                                     {"start", "fr"},
                                                     {"start", ""},
                                                     {"start", "EN"},
                                                     {"start", "en "}}) {
        EXPECT_EQ(lang->Find(c.key, c.language), "-") << c.key << " in " << c.language;
    }
    EXPECT_EQ(lang->Translate("nothing"), "-");
    EXPECT_EQ(lang->Translate(""), "-");
    EXPECT_EQ(LangController::missingTextString, "-");
}

// Translate follows the current language, while Find uses the language it is given: with "pt"
// current, Find("next", "en") still reads the English text.
TEST_F(ThreeLanguages, SwitchingChangesTranslateButNotFind) {
    ASSERT_TRUE(lang->LoadCurrentDictionary("pt"));
    EXPECT_EQ(lang->currentLanguage(), "pt");
    EXPECT_EQ(lang->Translate("next"), "Próxima rodada");
    EXPECT_EQ(lang->Find("next", "en"), "Next round");
    ASSERT_TRUE(lang->LoadCurrentDictionary("es"));
    EXPECT_EQ(lang->Translate("next"), "Siguiente ronda");
}

TEST_F(ThreeLanguages, UnknownLanguageIsRefusedAndTheCurrentOneStays) {
    ASSERT_TRUE(lang->LoadCurrentDictionary("es"));
    // Neither an upper-case code nor a flag's image path counts as a language. Spanish is made
    // current first so that a refusal can be told apart from a fall back to the English default.
    for (const char* code : {"fr", "", "ES", "Images/fl/MX"}) {
        EXPECT_FALSE(lang->LoadCurrentDictionary(code)) << code;
        EXPECT_EQ(lang->currentLanguage(), "es");
        EXPECT_EQ(lang->Translate("start"), "Nueva partida");
    }
    EXPECT_TRUE(logged.mentions("\"fr\""));
}

// Before a switch the game button's label is matched against the old
// language's texts so the same meaning is shown in the new one.
TEST_F(ThreeLanguages, GameButtonLabelKeepsItsMeaningAcrossASwitch) {
    struct Case {
        const char* label;
        const char* key;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"New game", "start"},
                                     {"Next round", "next"},
                                     {"Play", "gameBtnImage"},
                                     {"", "start"},
                                     {"Siguiente ronda", "start"},  // other language
                                     {"-", "start"},
                                     {"next", "start"}}) {
        // Only texts of the current language count, so with English current neither the Spanish
        // label nor the bare key name "next" is recognised. A label that matches nothing gives
        // "start", which is also the first key in the list.
        EXPECT_EQ(lang->keyShownBy(c.label, {"start", "next", "gameBtnImage"}), c.key) << c.label;
    }
    // The key has to be taken while English is still current. After the switch "Next round" would
    // match no Spanish text and the button would fall back to "start".
    std::string_view key = lang->keyShownBy("Next round", {"start", "next", "gameBtnImage"});
    lang->LoadCurrentDictionary("es");
    EXPECT_EQ(lang->Translate(key), "Siguiente ronda");
}

TEST(LanguageCycle, FollowsEnEsPtAndWraps) {
    struct Case {
        const char* from;
        const char* to;
    };
    // Codes outside the cycle, including the empty one and the upper-case "PT", lead to "en", so a
    // profile without a usable language enters the cycle at its beginning.
    for (const Case& c : std::initializer_list<Case>{
             {"en", "es"}, {"es", "pt"}, {"pt", "en"}, {"", "en"}, {"fr", "en"}, {"PT", "en"}}) {
        EXPECT_EQ(domino::nextLanguage(c.from), c.to) << c.from;
    }
}

TEST(LanguageFlag, OneFlagPerLanguage) {
    EXPECT_EQ(domino::languageFlag("es"), "Images/fl/MX");
    EXPECT_EQ(domino::languageFlag("en"), "Images/fl/US");
    EXPECT_EQ(domino::languageFlag("pt"), "Images/fl/BR");
    // A code without a flag gives an empty path rather than a default flag.
    EXPECT_EQ(domino::languageFlag("fr"), "");
    EXPECT_EQ(domino::languageFlag(""), "");
}

TEST(Placeholder, ReplacesEveryOccurrence) {
    struct Case {
        const char* text;
        const char* placeholder;
        const char* value;
        const char* expected;
    };
    // Replacement continues after the inserted value, so "VALUE" replaced by "VALUE VALUE" stops
    // there instead of growing without end. An empty placeholder leaves the text as it is.
    for (const Case& c : std::initializer_list<Case>{
             {"You won MONEY", "MONEY", "$1,000", "You won $1,000"},
             {"NUMBER of NUMBER", "NUMBER", "3", "3 of 3"},
             {"VALUE1 and VALUE2", "VALUE1", "a", "a and VALUE2"},
             {"no marker", "VALUE", "x", "no marker"},
             {"VALUE", "VALUE", "VALUE VALUE", "VALUE VALUE"},  // the value is not rescanned
             {"VALUE", "", "x", "VALUE"}}) {
        EXPECT_EQ(domino::replacePlaceholder(c.text, c.placeholder, c.value), c.expected) << c.text;
    }
}

// A broken file costs its own language only: its lookups read "-", the
// others work, and the log names the file.
TEST(BrokenDictionaries, DoNotCrashAndNameTheFile) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: the file is missing
    };
    // The cases cover a file that is absent, text that does not parse, and valid JSON of the wrong
    // shape: a bare array, an object without "items", "items" as a number, and null.
    for (const Case& c : std::initializer_list<Case>{{"missing", nullptr},
                                                     {"empty", ""},
                                                     {"garbage", "\x01\xff not json"},
                                                     {"truncated", R"({"items":[{"key":"start",)"},
                                                     {"array", R"([{"key":"start","value":"x"}])"},
                                                     {"no items", R"({"entries":[]})"},
                                                     {"items not array", R"({"items":5})"},
                                                     {"null", "null"}}) {
        DictionaryFolder folder;
        folder.write("en", dictionary({{"start", "New game"}}));
        folder.write("pt", dictionary({{"start", "Novo jogo"}}));
        if (c.text) folder.write("es", c.text);
        Logged logged;
        LangController lang(folder.root(), logged.sink());
        EXPECT_EQ(lang.Find("start", "es"), "-") << c.name;
        // Portuguese is checked because it must survive a broken Spanish file, whatever order the
        // files are read in.
        EXPECT_EQ(lang.Find("start", "pt"), "Novo jogo") << c.name;
        EXPECT_TRUE(logged.mentions("es.json")) << c.name;
        EXPECT_FALSE(logged.mentions("en.json")) << c.name;
        // A known language can become current even when its file gave no texts. The switch
        // succeeds and the lookups then read "-", unlike an unknown code, which is refused.
        ASSERT_TRUE(lang.LoadCurrentDictionary("es")) << c.name;
        EXPECT_EQ(lang.Translate("start"), "-") << c.name;
    }
}

TEST(BrokenDictionaries, NoFilesAtAllStillAnswersDash) {
    DictionaryFolder folder;
    Logged logged;
    // The subfolder is never created, so all three files are missing. The controller is still
    // usable, with English current, and names each file in the log.
    LangController lang(folder.root() / "nowhere", logged.sink());
    EXPECT_EQ(lang.Translate("start"), "-");
    EXPECT_EQ(lang.currentLanguage(), "en");
    for (const char* file : {"en.json", "es.json", "pt.json"}) EXPECT_TRUE(logged.mentions(file));
}

// Entries that are not a text pair are skipped one by one; the good ones load.
TEST(BrokenDictionaries, BadEntriesAreSkippedAndTheRestLoads) {
    DictionaryFolder folder;
    folder.write("en", R"({"items":[
        {"key":"start","value":"New game"},
        {"key":"next"},
        {"key":7,"value":"seven"},
        {"key":"gameBtnImage","value":null},
        "loose text",
        {"key":"Gold","value":"Gold"},
        {"key":"Gold","value":"Second gold"}]})");
    Logged logged;
    LangController lang(folder.root(), logged.sink());
    EXPECT_EQ(lang.Translate("start"), "New game");
    EXPECT_EQ(lang.Translate("next"), "-");
    EXPECT_EQ(lang.Translate("gameBtnImage"), "-");
    EXPECT_EQ(lang.Translate("Gold"), "Gold");  // the first of a repeated key stays
    // Only "start" and the first "Gold" remain from the seven entries.
    EXPECT_EQ(lang.allDictionaries.at("en").size(), 2u);
    // Messages count entries from 0: item 1 is the "next" entry without a value and item 4 is the
    // loose string.
    EXPECT_TRUE(logged.mentions("item 1"));
    EXPECT_TRUE(logged.mentions("item 4"));
    EXPECT_TRUE(logged.mentions("\"Gold\" repeated"));
}

TEST(BrokenDictionaries, TextsKeepTheirUtf8AndEmptyValues) {
    DictionaryFolder folder;
    folder.write("es", R"({"items":[{"key":"a","value":"¡Año ñandú!"},{"key":"b","value":""}]})");
    // Only es.json exists here, so the reports about the other two files are expected and the sink
    // drops them.
    LangController lang(folder.root(), [](const std::string&) {});
    EXPECT_EQ(lang.Find("a", "es"), "¡Año ñandú!");
    EXPECT_EQ(lang.Find("b", "es"), "");  // an empty translation is a text, not a missing key
}

}  // namespace

namespace {

// beginLanguageSwitch does two things in a fixed order: it finds the key behind the old label,
// then changes the language. The unknown codes "fr" and "" end in English with the English flag,
// yet "Next round" still gives "next".
TEST_F(ThreeLanguages, ALanguageSwitchCarriesTheGameButtonsMeaning) {
    struct Case {
        const char* code;
        const char* label;  // the game button's label in the current language (English)
        const char* language;
        const char* flag;
        const char* key;
        const char* shown;  // the button's label after the switch
    };
    for (const Case& c : std::initializer_list<Case>{
             {"es", "Next round", "es", "Images/fl/MX", "next", "Siguiente ronda"},
             {"pt", "New game", "pt", "Images/fl/BR", "start", "Novo jogo"},
             {"pt", "Play", "pt", "Images/fl/BR", "gameBtnImage", "Jogar"},
             {"es", "", "es", "Images/fl/MX", "start", "Nueva partida"},
             {"en", "whatever", "en", "Images/fl/US", "start", "New game"},
             {"fr", "Next round", "en", "Images/fl/US", "next", "Next round"},
             {"", "Next round", "en", "Images/fl/US", "next", "Next round"}}) {
        // The controller is shared by all the cases and the previous one left its language
        // changed, so each case returns to English, the language its label is written in.
        ASSERT_TRUE(lang->LoadCurrentDictionary("en"));
        const domino::LanguageSwitch change = domino::beginLanguageSwitch(c.code, c.label, *lang);
        EXPECT_EQ(change.language, c.language) << c.code;
        EXPECT_EQ(change.flag, c.flag) << c.code;
        EXPECT_EQ(change.gameButtonKey, c.key) << c.code << " " << c.label;
        EXPECT_EQ(lang->currentLanguage(), c.language) << c.code;
        EXPECT_EQ(lang->Translate(change.gameButtonKey), c.shown) << c.code << " " << c.label;
    }
}

TEST(TabLabels, EachTabHasItsKey) {
    struct Case {
        const char* panel;
        const char* key;
    };
    // Panel names are matched whole, so "Score" does not pick up the key of "GlobalScore" and
    // gives an empty key. "Ranking" and "Rannking" are both accepted and share one key.
    for (const Case& c : std::initializer_list<Case>{{"GlobalScore", "tscore"},
                                                     {"Profile", "avatar"},
                                                     {"MyTable", "signin_title1"},
                                                     {"Rewards", "Rewards"},
                                                     {"Ranking", "statistics_ranking"},
                                                     {"Rannking", "statistics_ranking"},
                                                     {"Score", ""},
                                                     {"", ""}}) {
        EXPECT_EQ(domino::tabLabelKey(c.panel), c.key) << c.panel;
    }
    // Every tab in the relabelling list needs a key, since an empty one would be looked up as a
    // missing text.
    for (std::string_view tab : domino::kRelabelledTabs)
        EXPECT_NE(domino::tabLabelKey(tab), "") << tab;
}

}  // namespace

namespace {

// Through the engine's resources: a registered text wins over the file, a
// broken one is named by its resource name, the others come from the files.
TEST(EngineTextResources, DictionariesComeFromTheEnginesResources) {
    // Each language takes a different route: English exists only as a file, Portuguese only as a
    // registered text, and Spanish as both.
    DictionaryFolder folder;
    folder.write("en", dictionary({{"start", "New game"}}));
    folder.write("es", dictionary({{"start", "Nueva partida"}}));
    domino::engine::Resources resources(folder.root());
    resources.registerText("i18n/pt", dictionary({{"start", "Novo jogo"}}));
    // The folder holds a valid Spanish file, yet the lookup below reads "-": a broken registered
    // text is not replaced by the file behind it.
    resources.registerText("i18n/es", "{broken");
    Logged logged;
    LangController lang(LangController::resourcesOf(resources), logged.sink());
    EXPECT_EQ(lang.Find("start", "en"), "New game");
    EXPECT_EQ(lang.Find("start", "pt"), "Novo jogo");
    EXPECT_EQ(lang.Find("start", "es"), "-");
    EXPECT_TRUE(logged.mentions("i18n/es"));
    EXPECT_FALSE(logged.mentions("i18n/pt"));
}

// Without a sink of its own the controller logs to the engine's log.
TEST(EngineTextResources, FailuresReachTheEngineLog) {
    DictionaryFolder folder;
    folder.write("en", "not json");
    // The capture must exist before the controller, because the failures are logged during
    // construction. en.json is reported as unreadable text and es.json because it was never
    // written.
    domino::engine::LogCapture capture;
    LangController lang(folder.root());
    EXPECT_TRUE(capture.contains("en.json"));
    EXPECT_TRUE(capture.contains("es.json"));
}

}  // namespace
