#pragma once
// Every text the player reads is looked up by key in one of three
// dictionaries: English ("en"), Spanish ("es") and Portuguese ("pt").
// LangController loads all three once per process, keeps the dictionary of the
// current language and answers the text of a key, in the current language
// (Translate) or in a named one (Find). A key that is not there reads "-".
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domino {

namespace engine {
class Resources;
}

// One entry of a dictionary file.
struct LocalizationItem {
    std::string key;
    std::string value;
};

// A dictionary file: {"items": [{"key": ..., "value": ...}, ...]}.
struct LocalizationData {
    std::vector<LocalizationItem> items;
};

// Parses a dictionary file's text. On failure returns false and puts the
// reason in `error`; items that are not a pair of texts are skipped and named
// in `skipped` (one line each), the rest of the file still loads.
bool parseLocalizationData(std::string_view text, LocalizationData& out, std::string& error,
                           std::vector<std::string>& skipped);

// The language codes in the order the settings button cycles through them.
inline constexpr std::array<std::string_view, 3> kLanguages = {"en", "es", "pt"};

// The language after `current` in the cycle "en" -> "es" -> "pt" -> "en".
// An unknown code counts as coming before "en".
std::string_view nextLanguage(std::string_view current);

// True for "en", "es" and "pt".
bool isLanguage(std::string_view code);

// The flag picture shown on the language button: "Images/fl/US" for "en",
// "Images/fl/MX" for "es", "Images/fl/BR" for "pt", "" for anything else.
std::string_view languageFlag(std::string_view code);

// Replaces every occurrence of `placeholder` in `text` by `value` (the
// dictionaries' "VALUE", "VALUE1", "NUMBER", ... markers).
std::string replacePlaceholder(std::string text, std::string_view placeholder,
                               std::string_view value);

// The key whose translation labels the tab of the tabs panel named `panel`
// ("GlobalScore", "Profile", "MyTable", "Rewards", "Ranking"); "" for a panel
// whose tab has no key (its label is then left as it is).
std::string_view tabLabelKey(std::string_view panel);

// The tabs relabelled when the language changes, in that order.
inline constexpr std::array<std::string_view, 5> kRelabelledTabs = {"Rewards", "MyTable", "Profile",
                                                                    "GlobalScore", "Ranking"};

// The game button's label keys, in the order its meaning is recovered from
// its label; the first is the answer when the label matches none of them.
inline constexpr std::array<std::string_view, 3> kGameButtonKeys = {"start", "next",
                                                                    "gameBtnImage"};

class LangController;

// What the settings menu's language switch decides before the table is
// relabelled (the interface's setLanguage routine: it then waits a frame,
// shows `flag` on the language button, stores the language with
// storeLanguage and relabels the table, the game button with
// `gameButtonKey`).
struct LanguageSwitch {
    std::string language;       // the language now current
    std::string flag;           // picture for the language button
    std::string gameButtonKey;  // the key the game button showed, in the old language
};

// Switches the dictionary to `code`: finds the key the game button's label
// `gameButtonLabel` stands for in the old language, then makes `code`
// current. A code other than the three languages switches to English (a
// profile holding a broken language heals to the default one).
LanguageSwitch beginLanguageSwitch(std::string_view code, std::string_view gameButtonLabel,
                                   LangController& lang);

struct ClientConfig;

// Stores `code` as the profile's language (ClientConfig.language of the
// holder) and writes the profile. False, with a log line, when there is no
// holder or the write fails; the dictionary switch stands either way.
bool storeLanguage(std::string_view code);

// Makes the profile's language current, as the sign-in scene does at its
// start: nothing when the profile has none, and a code other than the three
// leaves the current language (logged).
void useProfileLanguage(const ClientConfig& profile, LangController& lang);

class LangController {
  public:
    using Dictionary = std::map<std::string, std::string, std::less<>>;
    // Receives one diagnostic line (a file that failed, a skipped entry).
    // Without one, lines go to the engine's log as errors.
    using LogSink = std::function<void(const std::string&)>;

    // A text resource as read: its text (none when it could not be read) and
    // where it came from, for the log.
    struct TextResource {
        std::optional<std::string> text;
        std::string origin;
    };
    // Reads the text resource of a name such as "i18n/es".
    using TextSource = std::function<TextResource(const std::string& name)>;

    // The text resources "i18n/<code>" as the files assets/i18n/<code>.json.
    static TextSource filesBelow(std::filesystem::path assets);
    // The text resources of an engine's resources (registered texts, then
    // the assets folder's files).
    static TextSource resourcesOf(engine::Resources& resources);

    // The text returned for a key that is not found.
    static const std::string missingTextString;

    // The one process-wide controller. Built on first use from the text
    // resources "i18n/en", "i18n/es", "i18n/pt": those of the live engine's
    // resources when an engine runs, else the files below domino::assetsDir().
    // English is current until the profile's language is applied.
    static LangController& Instance();

    // A controller over the dictionaries `source` reads. Loads them at once; a
    // resource that is missing or malformed leaves that language empty and
    // logs which one failed. English is made current.
    explicit LangController(TextSource source, LogSink log = {});
    // The same over the files below `assets` (assets/i18n/<code>.json).
    explicit LangController(const std::filesystem::path& assets, LogSink log = {});

    // currentDictionary points into allDictionaries: moving keeps it valid,
    // a copy would not.
    LangController(LangController&&) = default;
    LangController& operator=(LangController&&) = default;
    LangController(const LangController&) = delete;
    LangController& operator=(const LangController&) = delete;

    // Makes the dictionary of `language` current. Anything other than the
    // three codes is refused (logged) and the current language stays.
    // Returns whether the switch happened.
    bool LoadCurrentDictionary(std::string_view language);

    // The text of `key` in the current language, or "-".
    std::string Translate(std::string_view key) const;

    // The text of `key` in `language`, or "-" when the language or the key is
    // missing.
    std::string Find(std::string_view key, std::string_view language) const;

    // True when `key` exists in the current dictionary.
    bool Has(std::string_view key) const;

    // The code of the current dictionary.
    const std::string& currentLanguage() const { return current_; }

    // Which of `keys` the text `label` is the current translation of; the
    // first key when none (also for an empty label). Used before a language
    // switch to carry a label's meaning over into the new language.
    std::string_view keyShownBy(std::string_view label,
                                std::initializer_list<std::string_view> keys) const;

    // Language code -> key -> text; filled once.
    std::map<std::string, Dictionary, std::less<>> allDictionaries;
    // The dictionary of the current language (points into allDictionaries).
    const Dictionary* currentDictionary = nullptr;

    // The name key (nameKeys()) whose text in any language `text` is, the
    // first such key in their order ("Azul" -> "Blue"); empty for none.
    std::string_view nameKeyOf(std::string_view text) const;

  private:
    // Each name key's texts in every language, to the key: made once the
    // dictionaries are read (names are asked for whenever a seat or a team
    // is shown).
    std::map<std::string, std::string_view, std::less<>> nameKeyByText_;
    void loadAll(const TextSource& source);
    void loadOne(const TextResource& resource, const std::string& code);
    void log(const std::string& line) const;

    std::string current_;
    LogSink log_;
};

}  // namespace domino
