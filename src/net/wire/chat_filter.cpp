/*
 * Checks a text's length, then each byte against a fixed ASCII set, stopping at the first misfit.
 */
#include "net/wire/chat_filter.h"

namespace domino {

bool chatTextAllowed(const std::string& text) {
    if (text.empty() || text.size() > 60) return false;
    // Bytes, not characters: "é" in UTF-8 is two bytes above 127, so it is refused.
    for (unsigned char c : text) {
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        const bool mark = c == '-' || c == ',' || c == '.' || c == '?' || c == '!';
        if (!word && !space && !mark) return false;
    }
    return true;
}

}  // namespace domino
