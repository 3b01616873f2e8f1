// Invitation links and the form's patterns, matched with PCRE2 (named groups).
#include "ui/invitation_link.h"

// PCRE2 needs the code unit width before its header is included: it makes the plain names such as
// pcre2_compile stand for the 8-bit functions, which fit the char strings used here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>

namespace domino::ui {

namespace {

// One compiled pattern, matched against whole texts.
class Pattern {
  public:
    // A pattern that does not compile leaves `code_` null, and match() then answers false for each
    // text. With PCRE2_UTF both pattern and text are read as UTF-8.
    explicit Pattern(const char* pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                              PCRE2_UTF, &error, &offset, nullptr);
    }
    ~Pattern() { pcre2_code_free(code_); }
    // The object owns `code_` and frees it in the destructor; a copy would free the same compiled
    // pattern twice.
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The named groups of a match, read by `read`; false without a match
    // (or for text that is not UTF-8).
    template <class Read>
    bool match(std::string_view text, Read read) const {
        if (!code_) return false;
        // The match data is sized from the pattern, so there is room for each of its groups, and
        // the unique_ptr frees it on both returns below.
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create_from_pattern(code_, nullptr), &pcre2_match_data_free);
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                   0, data.get(), nullptr);
        // No match and errors such as invalid UTF-8 both come back as negative numbers, so one
        // test covers them.
        if (rc < 0) return false;
        // `read` gets a function that looks up a group by name. It works on `data`, which ends
        // with this call, so it must not be kept for later; the strings it returns are copies and
        // may be.
        read([&](const char* group) {
            PCRE2_UCHAR* out = nullptr;
            PCRE2_SIZE length = 0;
            // A group that is unknown or took no part in the match reads as an empty string.
            if (pcre2_substring_get_byname(data.get(), reinterpret_cast<PCRE2_SPTR>(group), &out,
                                           &length) != 0)
                return std::string();
            std::string value(reinterpret_cast<const char*>(out), length);
            pcre2_substring_free(out);
            return value;
        });
        return true;
    }
    bool matches(std::string_view text) const {
        return match(text, [](auto&&) {});
    }

  private:
    pcre2_code* code_ = nullptr;
};

// Characters, not bytes: a team name may hold letters beyond ASCII.
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    // In UTF-8 each byte after the first of a character has the form 10xxxxxx. Only the other
    // bytes are counted: C3 B1, one letter in two bytes, adds 1 for C3 and 0 for B1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The result is a view into the caller's text, so it must not outlive it. Text made only of blanks
// becomes empty.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string invitationLink(std::string_view webAddress, std::string_view tid, int seat,
                           std::string_view team) {
    std::string link = std::string(webAddress) + "pInvitation?tid=" + std::string(tid);
    // Seat 2 with team "reds" adds "&seat=2&team=reds". Seat 0 or 4 adds nothing, and
    // parseInvitationLink does not accept such a link, since its pattern demands seat and team.
    if (seat >= 1 && seat <= 3)
        link += "&seat=" + std::to_string(seat) + "&team=" + std::string(team);
    return link;
}

std::optional<InvitationLink> parseInvitationLink(std::string_view text) {
    // Static, so the pattern is compiled once, at the first call.
    static const Pattern link(
        R"(^http.*(:\d{0,4})*\/pInvitation\?tid=(?<tid>[\w-]{38})&seat=(?<seat>[1-3])&team=(?<team>\w{3,25})$)");
    InvitationLink found;
    std::string seat;
    // The pattern is tied to both ends of the text, so a trailing space would make it fail; hence
    // the trimming.
    if (!link.match(trimmed(text), [&](auto group) {
            found.tid = group("tid");
            seat = group("seat");
            found.team = group("team");
        }))
        return std::nullopt;
    found.seat = seat.size() == 1 ? seat[0] - '0' : 0;
    const std::size_t team = characters(found.team);
    // The pattern lets a team have up to 25 characters, but this test stops at 15: a team of 20
    // letters matches above and is still refused here.
    if (found.seat < 1 || found.seat > 3 || characters(found.tid) != 38 || team < 3 || team > 15)
        return std::nullopt;
    return found;
}

bool validFormField(std::string_view xtag, std::string_view data) {
    static const Pattern name(R"(^[a-zA-Z0-9-]{3,25}$)");
    static const Pattern team(R"(^[a-zA-Z0-9]{3,15}$)");
    // Zero digits are allowed, so an empty bet field passes, while "123456" fails.
    static const Pattern bet(R"(^\d{0,5}$)");
    if (xtag == "GameName") return name.matches(data);
    if (xtag == "Team1" || xtag == "Team2") return team.matches(data);
    if (xtag == "EntryBet") return bet.matches(data);
    return false;
}

}  // namespace domino::ui
