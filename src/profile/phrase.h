#pragma once
// A text for the player made of parts: dictionary keys, names and plain text.
// Shown through a Text's maker (engine::Text::setMade), it is made again in
// the new language when the language changes, the way it would have been made
// had the table started in that language.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace domino {

class LangController;

class Phrase {
  public:
    // A part made when the phrase is shown, from the dictionaries of the time.
    using Maker = std::function<std::string(const LangController&)>;

    Phrase() = default;
    // Plain text, shown as it is.
    Phrase(std::string text);
    Phrase(const char* text) : Phrase(std::string(text)) {}

    // The translation of `key`.
    static Phrase key(std::string_view key);
    // A name that may be a dictionary text: a computer seat's ("East") or a
    // team colour's ("Gold") shows in the language of the time, whichever
    // language it was made in; any other name shows as it is.
    static Phrase name(std::string_view name);
    // A part made by `make` (a message composed by rules of its own).
    static Phrase made(Maker make);

    Phrase& operator+=(Phrase other);
    friend Phrase operator+(Phrase a, Phrase b) { return a += std::move(b); }

    bool empty() const { return parts_.empty(); }
    // The phrase in the current language of `lang`.
    std::string in(const LangController& lang) const;

  private:
    enum class Kind { Text, Key, Name, Made };
    struct Part {
        Kind kind;
        std::string value;
        Maker make;
    };
    std::vector<Part> parts_;
};

// The name of a player: the local player's own name is the player's, shown as
// typed even when it reads like a seat or a colour; any other is a name part.
Phrase playerName(std::string_view name, std::string_view localPlayer);

// The dictionary keys whose texts are also names on the table: the computer
// seats ("eP", "nP", "wP") and the nine team colours.
const std::vector<std::string_view>& nameKeys();

// `name` in the current language: the text of a name key in any language
// becomes that key's text in the current one; any other name is unchanged.
std::string localName(std::string_view name, const LangController& lang);

}  // namespace domino
