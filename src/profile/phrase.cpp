/*
 * Keeps a text as an ordered list of typed parts and joins them only when in() is given a
 * controller. Plain text passes through unchanged, while keys, names and made parts are resolved
 * at that moment. The same phrase therefore reads differently once the controller's language has
 * changed. An empty text, name or maker adds no part, which keeps empty() true.
 */
#include "profile/phrase.h"

#include "profile/lang_controller.h"

namespace domino {

Phrase::Phrase(std::string text) {
    if (!text.empty()) parts_.push_back({Kind::Text, std::move(text), {}});
}

Phrase Phrase::key(std::string_view key) {
    Phrase p;
    p.parts_.push_back({Kind::Key, std::string(key), {}});
    return p;
}

Phrase Phrase::name(std::string_view name) {
    Phrase p;
    if (!name.empty()) p.parts_.push_back({Kind::Name, std::string(name), {}});
    return p;
}

Phrase Phrase::made(Maker make) {
    Phrase p;
    // Calling an empty std::function throws std::bad_function_call, so in() must not meet one.
    if (make) p.parts_.push_back({Kind::Made, {}, std::move(make)});
    return p;
}

Phrase& Phrase::operator+=(Phrase other) {
    // The parameter is a copy, so a phrase can be appended to itself.
    for (Part& part : other.parts_) parts_.push_back(std::move(part));
    return *this;
}

std::string Phrase::in(const LangController& lang) const {
    std::string out;
    for (const Part& part : parts_) {
        switch (part.kind) {
            case Kind::Text:
                out += part.value;
                break;
            case Kind::Key:
                out += lang.Translate(part.value);
                break;
            case Kind::Name:
                out += localName(part.value, lang);
                break;
            case Kind::Made:
                out += part.make(lang);
                break;
        }
    }
    return out;
}

Phrase playerName(std::string_view name, std::string_view localPlayer) {
    // An empty localPlayer matches nobody, so the name then stays translatable.
    if (!localPlayer.empty() && name == localPlayer) return Phrase(std::string(name));
    return Phrase::name(name);
}

const std::vector<std::string_view>& nameKeys() {
    static const std::vector<std::string_view> keys = {"eP",     "nP",     "wP",    "Pink",
                                                       "Blue",   "Green",  "Red",   "Gold",
                                                       "Orange", "Purple", "Brown", "Cobalt"};
    return keys;
}

std::string localName(std::string_view name, const LangController& lang) {
    if (name.empty()) return {};
    const std::string_view key = lang.nameKeyOf(name);
    // A name recognised through another language still reads "-" when the current dictionary lacks
    // its key.
    return key.empty() ? std::string(name) : lang.Translate(key);
}

}  // namespace domino
