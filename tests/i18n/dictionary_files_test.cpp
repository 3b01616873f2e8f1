// The shipped dictionaries: every key the code looks up is in all three, the
// three hold the same keys with the same placeholders, and the key list in
// docs/localisation.md matches them.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "profile/lang_controller.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = DOMINO_SOURCE_DIR;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The literal keys of Translate("key"), T("key") (the interface's shorthand),
// Phrase::key("key") (a phrase's key part), ShowGameButton("key") (which
// translates its label key) and
// Find("key", ...) calls in a source text. A call whose first argument is not
// a single plain literal is not a fixed key and is left out.
std::vector<std::string> lookedUpKeys(const std::string& text) {
    std::vector<std::string> keys;
    auto scan = [&](const std::string& name, char after) {
        for (std::size_t at = text.find(name + "("); at != std::string::npos;
             at = text.find(name + "(", at + 1)) {
            if (at > 0 && isIdentChar(text[at - 1])) continue;
            std::size_t i = at + name.size() + 1;
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            if (i >= text.size() || text[i] != '"') continue;
            std::string key;
            bool closed = false;
            for (++i; i < text.size(); ++i) {
                if (text[i] == '\\' || text[i] == '\n') break;
                if (text[i] == '"') {
                    closed = true;
                    break;
                }
                key += text[i];
            }
            if (!closed) continue;
            for (++i; i < text.size() && std::isspace(static_cast<unsigned char>(text[i]));) ++i;
            if (i < text.size() && text[i] == after) keys.push_back(key);
        }
    };
    scan("Translate", ')');
    scan("T", ')');
    scan("Phrase::key", ')');
    scan("ShowGameButton", ')');
    scan("Find", ',');
    return keys;
}

struct KeyUse {
    std::string key;
    std::string file;
};

std::vector<KeyUse> keysLookedUpInTheSources() {
    std::vector<KeyUse> uses;
    for (const char* folder : {"src", "apps"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            for (auto& key : lookedUpKeys(readFile(entry.path())))
                uses.push_back({key, fs::relative(entry.path(), kSourceDir).string()});
        }
    }
    return uses;
}

// Key -> value, in file order, straight from the JSON (so a repeated key shows).
std::vector<std::pair<std::string, std::string>> fileItems(const std::string& code) {
    domino::LocalizationData data;
    std::string error;
    std::vector<std::string> skipped;
    const fs::path file = domino::assetsDir() / "i18n" / (code + ".json");
    EXPECT_TRUE(domino::parseLocalizationData(readFile(file), data, error, skipped))
        << file << ": " << error;
    EXPECT_TRUE(skipped.empty()) << file << ": " << (skipped.empty() ? "" : skipped.front());
    std::vector<std::pair<std::string, std::string>> items;
    for (auto& item : data.items) items.emplace_back(item.key, item.value);
    return items;
}

std::multiset<std::string> placeholders(const std::string& text) {
    static const std::regex marker(R"(VALUE[12]?|NUMBER|MONEY)");
    std::multiset<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), marker), end; it != end; ++it)
        found.insert(it->str());
    return found;
}

TEST(KeyScanner, FindsOnlyPlainLiteralKeys) {
    struct Case {
        const char* source;
        std::vector<std::string> keys;
    };
    for (const Case& c : std::vector<Case>{
             {R"(lang.Translate("start");)", {"start"}},
             {R"(LangController::Instance().Translate( "m04" ))", {"m04"}},
             {R"(x->Find("Gold", "es"))", {"Gold"}},
             {R"(Find("Gold",code))", {"Gold"}},
             {"Translate(key)", {}},
             {R"(Translate("a" + b))", {}},
             {R"(Translate("a\"b"))", {}},
             {R"(myTranslate("x"))", {}},
             {R"(Find("Canvas/X"))", {}},  // a one-argument find is not a lookup
             {R"(Translate("x") + Translate("y"))", {"x", "y"}},
             {R"(t->text = T("pass") + "!";)", {"pass"}},
             {R"(ShowGameButton("gameBtnImage_restart"))", {"gameBtnImage_restart"}},
             {R"(std::vector<T>("x"))", {}},  // a template argument, not a lookup
             {R"(UT("x"))", {}},
             {R"(show(t, Phrase::key("nextP") + ": ");)", {"nextP"}},
             {R"(Phrase::key(blocked ? "closed" : "wins"))", {}},
         }) {
        EXPECT_EQ(lookedUpKeys(c.source), c.keys) << c.source;
    }
}

TEST(DictionaryFiles, LoadCleanlyWithoutRepeatedKeys) {
    std::vector<std::string> log;
    domino::LangController lang(domino::assetsDir(),
                                [&](const std::string& line) { log.push_back(line); });
    EXPECT_TRUE(log.empty()) << log.front();
    for (std::string_view code : domino::kLanguages) {
        const auto items = fileItems(std::string(code));
        EXPECT_FALSE(items.empty()) << code;
        EXPECT_EQ(lang.allDictionaries.at(std::string(code)).size(), items.size()) << code;
    }
}

TEST(DictionaryFiles, HoldTheSameKeysWithTheSamePlaceholders) {
    std::map<std::string, std::map<std::string, std::string>> byLanguage;
    for (std::string_view code : domino::kLanguages)
        for (auto& [key, value] : fileItems(std::string(code)))
            byLanguage[std::string(code)][key] = value;
    const auto& en = byLanguage["en"];
    for (const char* code : {"es", "pt"}) {
        const auto& other = byLanguage[code];
        for (const auto& [key, value] : en) {
            auto it = other.find(key);
            if (it == other.end()) {
                ADD_FAILURE() << "\"" << key << "\" is in en but not in " << code;
                continue;
            }
            EXPECT_EQ(placeholders(it->second), placeholders(value))
                << "\"" << key << "\": en \"" << value << "\", " << code << " \"" << it->second
                << "\"";
        }
        for (const auto& [key, value] : other)
            EXPECT_TRUE(en.count(key)) << "\"" << key << "\" is in " << code << " but not in en";
    }
    for (const auto& [code, dict] : byLanguage)
        for (const auto& [key, value] : dict)
            EXPECT_FALSE(value.empty()) << "\"" << key << "\" has no text in " << code;
}

TEST(DictionaryFiles, HoldEveryKeyTheCodeLooksUp) {
    domino::LangController lang(domino::assetsDir(), [](const std::string&) {});
    for (const auto& use : keysLookedUpInTheSources()) {
        for (std::string_view code : domino::kLanguages) {
            EXPECT_NE(lang.Find(use.key, code), lang.missingTextString)
                << "\"" << use.key << "\" (looked up in " << use.file << ") is missing from "
                << code << ".json";
        }
    }
}

// docs/localisation.md lists every key below its "## Keys" heading, one
// table row each, starting "| `key` |".
TEST(DictionaryFiles, MatchTheKeyListOfTheDocumentation) {
    const std::string whole = readFile(kSourceDir / "docs" / "localisation.md");
    const std::size_t heading = whole.find("\n## Keys\n");
    ASSERT_NE(heading, std::string::npos);
    const std::string doc = whole.substr(heading);
    std::set<std::string> documented;
    static const std::regex row(R"(^\| `([^`]+)` \|)", std::regex::multiline);
    for (std::sregex_iterator it(doc.begin(), doc.end(), row), end; it != end; ++it)
        documented.insert((*it)[1].str());
    std::set<std::string> inFile;
    for (auto& [key, value] : fileItems("en")) inFile.insert(key);
    for (const auto& key : inFile)
        EXPECT_TRUE(documented.count(key)) << "\"" << key << "\" is not in docs/localisation.md";
    for (const auto& key : documented)
        EXPECT_TRUE(inFile.count(key)) << "\"" << key << "\" is documented but not in en.json";
}

TEST(DictionaryFiles, TheProcessWideControllerUsesTheShippedFiles) {
    auto& lang = domino::LangController::Instance();
    EXPECT_EQ(&lang, &domino::LangController::Instance());
    EXPECT_NE(lang.Find("start", "en"), "-");
    EXPECT_NE(lang.Find("start", "es"), lang.Find("start", "en"));
}

}  // namespace

namespace {

// Texts the game builds on, checked in every language.
class ShippedTexts : public ::testing::TestWithParam<std::string> {
  protected:
    static const domino::LangController& lang() {
        static const domino::LangController shipped(domino::assetsDir(), [](const std::string&) {});
        return shipped;
    }
    std::string find(const char* key) const { return lang().Find(key, GetParam()); }
};

// A team name is one of the colour names of the team colour table, so teams
// get their colour; it must also pass the team-name check of the table form
// (3 to 15 letters or digits) and of invitation links.
TEST_P(ShippedTexts, TeamColourNamesAreNamesOfTheColourTable) {
    static const std::set<std::string> colourTable = {
        "Pink",     "Rosa",   "Blue",  "Azul", "Green",  "Verde",   "Red",     "Rojo",
        "Vermelho", "Gold",   "Oro",   "Ouro", "Orange", "Naranja", "Laranja", "Purple",
        "Roxo",     "Morado", "Brown", "Cafe", "Cobalt", "Cobalto"};
    static const std::regex teamName("^[a-zA-Z0-9]{3,15}$");
    std::set<std::string> seen;
    for (const char* key :
         {"Pink", "Blue", "Green", "Red", "Gold", "Orange", "Purple", "Brown", "Cobalt"}) {
        const std::string name = find(key);
        EXPECT_TRUE(colourTable.count(name)) << key << " -> \"" << name << "\"";
        EXPECT_TRUE(std::regex_match(name, teamName)) << key << " -> \"" << name << "\"";
        EXPECT_TRUE(seen.insert(name).second) << "two colours read \"" << name << "\"";
    }
}

// The proposed table name starts with the word for "table" and must pass the
// table-name check (letters, digits, hyphens; 25 at most with its 17-character
// counter and time).
TEST_P(ShippedTexts, TheWordForTableFitsTheProposedTableName) {
    EXPECT_TRUE(std::regex_match(find("notification_table"), std::regex("^[a-zA-Z]{1,8}$")))
        << find("notification_table");
}

// Player names key every seat list: the three computer seats must differ.
// The game button's meaning is recovered from its label, so its labels differ.
TEST_P(ShippedTexts, NamesThatIdentifySomethingAreDistinct) {
    for (const auto& keys : std::vector<std::vector<const char*>>{
             {"eP", "nP", "wP"}, {"start", "next", "gameBtnImage", "gameBtnImage_restart"}}) {
        std::set<std::string> texts;
        for (const char* key : keys) texts.insert(find(key));
        EXPECT_EQ(texts.size(), keys.size()) << keys.front() << "...";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ShippedTexts, ::testing::Values("en", "es", "pt"));

}  // namespace

namespace {

// Keys the controller hands out itself rather than through a literal lookup.
TEST_P(ShippedTexts, KeysTheControllerHandsOutExist) {
    std::vector<std::string_view> keys(domino::kGameButtonKeys.begin(),
                                       domino::kGameButtonKeys.end());
    for (std::string_view tab : domino::kRelabelledTabs) keys.push_back(domino::tabLabelKey(tab));
    for (std::string_view key : keys)
        EXPECT_NE(lang().Find(key, GetParam()), "-") << key << " in " << GetParam();
}

}  // namespace
