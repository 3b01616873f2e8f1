/*
 * Loads one dictionary per language at construction and answers text lookups from the current one.
 * A text source yields the raw JSON, parseLocalizationData turns it into key and value pairs, and
 * loadOne files them in allDictionaries. Switching language only repoints currentDictionary, so
 * nothing is read again. The free functions around the class tie it to the profile's stored
 * language and to labels already on screen.
 */
#include "profile/lang_controller.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "profile/client_config.h"
#include "profile/corvalix_config_data.h"
#include "profile/das_controller.h"
#include "profile/phrase.h"

namespace domino {

const std::string LangController::missingTextString = "-";

bool parseLocalizationData(std::string_view text, LocalizationData& out, std::string& error,
                           std::vector<std::string>& skipped) {
    // Only `out` is cleared here; `skipped` is appended to, so the caller passes an empty one.
    out.items.clear();
    // With exceptions off, malformed text comes back as a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        error = "not a JSON document";
        return false;
    }
    // The object test comes first because the lookups after it need an object.
    if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) {
        error = "no \"items\" array";
        return false;
    }
    const auto& items = doc["items"];
    out.items.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() ||
            !item.contains("value") || !item["value"].is_string()) {
            // A bad entry costs only itself, and the index reported counts from 0.
            skipped.push_back("item " + std::to_string(i) + " is not a text key and value");
            continue;
        }
        out.items.push_back({item["key"].get<std::string>(), item["value"].get<std::string>()});
    }
    return true;
}

std::string_view nextLanguage(std::string_view current) {
    auto it = std::find(kLanguages.begin(), kLanguages.end(), current);
    // The increment inside the test makes the last language wrap to the first; an unknown code
    // also gives the first, and the short circuit keeps the end iterator from being advanced.
    if (it == kLanguages.end() || ++it == kLanguages.end()) return kLanguages.front();
    return *it;
}

bool isLanguage(std::string_view code) {
    return std::find(kLanguages.begin(), kLanguages.end(), code) != kLanguages.end();
}

std::string_view languageFlag(std::string_view code) {
    if (code == "es") return "Images/fl/MX";
    if (code == "en") return "Images/fl/US";
    if (code == "pt") return "Images/fl/BR";
    return "";
}

std::string replacePlaceholder(std::string text, std::string_view placeholder,
                               std::string_view value) {
    // An empty placeholder is found at every position, so the loop below would never end.
    if (placeholder.empty()) return text;
    // The search resumes after the inserted value, so a value containing the placeholder is not
    // expanded again. With "a{0}b" and the value "{0}{0}", the match at 1 is replaced and the
    // search goes on at 7, where it finds nothing.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string_view tabLabelKey(std::string_view panel) {
    if (panel == "GlobalScore") return "tscore";
    if (panel == "Profile") return "avatar";
    if (panel == "MyTable") return "signin_title1";
    if (panel == "Rewards") return "Rewards";
    // "Rannking" is how older callers spelled the ranking tab.
    if (panel == "Ranking" || panel == "Rannking") return "statistics_ranking";
    return "";
}

LanguageSwitch beginLanguageSwitch(std::string_view code, std::string_view gameButtonLabel,
                                   LangController& lang) {
    LanguageSwitch change;
    change.language = isLanguage(code) ? std::string(code) : std::string(kLanguages.front());
    change.flag = std::string(languageFlag(change.language));
    // The key must be found before the new dictionary is loaded, since keyShownBy compares the
    // label with texts of the language still current. The caller can then translate that key in
    // the new language.
    change.gameButtonKey = std::string(lang.keyShownBy(
        gameButtonLabel, {kGameButtonKeys[0], kGameButtonKeys[1], kGameButtonKeys[2]}));
    lang.LoadCurrentDictionary(change.language);
    return change;
}

bool storeLanguage(std::string_view code) {
    DasController* holder = DasController::Instance;
    if (!holder) {
        corvalixConfigData::log("LangController:: no profile holder to store the language in");
        return false;
    }
    // The record in memory changes before the save, so after a failed write the session still has
    // the new language, though the result is false.
    holder->das.language = std::string(code);
    try {
        holder->saveProfile();
    } catch (const std::exception& e) {
        corvalixConfigData::log(std::string("Exception: ") + e.what());
        return false;
    }
    return true;
}

// A null or empty language leaves the current dictionary as it is, and so does a code without a
// dictionary, which is also logged.
void useProfileLanguage(const ClientConfig& profile, LangController& lang) {
    if (profile.language && !profile.language->empty())
        lang.LoadCurrentDictionary(*profile.language);
}

LangController::TextSource LangController::filesBelow(std::filesystem::path assets) {
    return [assets = std::move(assets)](const std::string& name) {
        const std::filesystem::path file = assets / (name + ".json");
        // The text starts as null and stays so if the file cannot be opened. An empty file gives
        // an empty text instead, which fails later as not being JSON.
        TextResource resource{std::nullopt, file.string()};
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            resource.text = text.str();
        }
        return resource;
    };
}

LangController::TextSource LangController::resourcesOf(engine::Resources& resources) {
    // Holds a bare pointer, so the resources must outlive the source; the constructor uses its
    // source only while loading.
    return [resources = &resources](const std::string& name) {
        return TextResource{resources->text(name), "text resource " + name};
    };
}

LangController& LangController::Instance() {
    // Built once, on the first call, which also settles where the texts come from: an engine that
    // starts later does not change it.
    static LangController instance = [] {
        if (engine::Engine* live = engine::Engine::current())
            return LangController(resourcesOf(live->resources()));
        return LangController(assetsDir());
    }();
    return instance;
}

// log_ is set before the body runs because loading already reports through it. The dictionaries
// must be loaded before one can be made current.
LangController::LangController(TextSource source, LogSink log) : log_(std::move(log)) {
    loadAll(source);
    LoadCurrentDictionary("en");
}

LangController::LangController(const std::filesystem::path& assets, LogSink log)
    : LangController(filesBelow(assets), std::move(log)) {}

void LangController::log(const std::string& line) const {
    // A sink gets the bare line; only the engine's log gets the prefix.
    if (log_)
        log_(line);
    else
        engine::logError("LangController:: " + line);
}

void LangController::loadAll(const TextSource& source) {
    for (std::string_view code : kLanguages) {
        std::string name(code);
        // Every language gets a map, an empty one when its resource fails, so
        // a lookup in it reads "-" rather than failing.
        allDictionaries[name];
        // For "es" the source is asked for "i18n/es", which filesBelow turns into i18n/es.json
        // under the assets folder.
        loadOne(source("i18n/" + name), name);
    }
    // Key by key, language by language: a text two keys share is the first's.
    for (std::string_view key : nameKeys())
        for (std::string_view code : kLanguages) {
            const auto dict = allDictionaries.find(code);
            if (dict == allDictionaries.end()) continue;
            if (const auto text = dict->second.find(key); text != dict->second.end())
                nameKeyByText_.emplace(text->second, key);
        }
}

// An empty result means the text belongs to none of the name keys in any loaded language.
std::string_view LangController::nameKeyOf(std::string_view text) const {
    const auto it = nameKeyByText_.find(text);
    return it == nameKeyByText_.end() ? std::string_view() : it->second;
}

// Failures are logged and not thrown: an unreadable or malformed resource leaves this language's
// map empty, while skipped entries leave the others usable.
void LangController::loadOne(const TextResource& resource, const std::string& code) {
    const std::string& origin = resource.origin;
    if (!resource.text) {
        log("cannot read dictionary " + origin);
        return;
    }
    LocalizationData data;
    std::string error;
    std::vector<std::string> skipped;
    if (!parseLocalizationData(*resource.text, data, error, skipped)) {
        log("dictionary " + origin + " failed to load: " + error);
        return;
    }
    for (const auto& line : skipped) log("dictionary " + origin + ": " + line);
    auto& dict = allDictionaries[code];
    for (auto& item : data.items) {
        // Keys are unique within a file; should one repeat, the first stays.
        if (!dict.emplace(item.key, std::move(item.value)).second) {
            log("dictionary " + origin + ": key \"" + item.key + "\" repeated");
        }
    }
}

// On failure the previous dictionary and its code both stay current.
bool LangController::LoadCurrentDictionary(std::string_view language) {
    auto it = allDictionaries.find(language);
    if (it == allDictionaries.end()) {
        log("no dictionary for language \"" + std::string(language) + "\"");
        return false;
    }
    // Points into allDictionaries, so that container must keep its entries in place; no language
    // is added after loadAll.
    currentDictionary = &it->second;
    current_ = it->first;
    return true;
}

std::string LangController::Translate(std::string_view key) const {
    if (!currentDictionary) return missingTextString;
    auto it = currentDictionary->find(key);
    return it == currentDictionary->end() ? missingTextString : it->second;
}

// Looks in the named language without changing the current one.
std::string LangController::Find(std::string_view key, std::string_view language) const {
    auto dict = allDictionaries.find(language);
    if (dict == allDictionaries.end()) return missingTextString;
    auto it = dict->second.find(key);
    return it == dict->second.end() ? missingTextString : it->second;
}

bool LangController::Has(std::string_view key) const {
    return currentDictionary && currentDictionary->find(key) != currentDictionary->end();
}

// Works back from a label on screen to its key, trying the candidates in order, so the first wins
// when two share a text. With no match it falls back to the first candidate, and with no
// candidates it returns an empty view.
std::string_view LangController::keyShownBy(std::string_view label,
                                            std::initializer_list<std::string_view> keys) const {
    if (keys.size() == 0) return {};
    if (!label.empty()) {
        for (std::string_view key : keys) {
            // Has comes first because Translate gives "-" for a missing key, which would wrongly
            // match a label reading "-".
            if (Has(key) && Translate(key) == label) return key;
        }
    }
    return *keys.begin();
}

}  // namespace domino
