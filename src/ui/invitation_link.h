#pragma once
// Invitation links and the my-table form's field patterns: plain functions,
// so they can be checked without a scene.
//
// A seat link is the web API's address + "pInvitation?tid=" + the table id +
// "&seat=" + seat + "&team=" + team; a link for watchers ends after the id.
#include <optional>
#include <string>
#include <string_view>

namespace domino::ui {

// The link for `seat` (1 to 3, with its team); any other seat gives the
// watchers' link, without seat and team. `webAddress` ends with "/".
std::string invitationLink(std::string_view webAddress, std::string_view tid, int seat,
                           std::string_view team);

// What a pasted link names.
struct InvitationLink {
    std::string tid;
    int seat = 0;
    std::string team;
    bool operator==(const InvitationLink&) const = default;
};

// The link read through the pattern
//   ^http.*(:\d{0,4})*\/pInvitation\?tid=(?<tid>[\w-]{38})&seat=(?<seat>[1-3])&team=(?<team>\w{3,25})$
// (named groups), accepted only when the seat is 1 to 3, the id 38 characters
// and the team 3 to 15 characters long; none otherwise. Blanks around the
// text (a pasted line's end) are ignored.
std::optional<InvitationLink> parseInvitationLink(std::string_view text);

// Whether `data` is acceptable for the form field `xtag`: "GameName" 3 to 25
// letters, digits or hyphens; "Team1", "Team2" 3 to 15 letters or digits;
// "EntryBet" up to five digits. False for any other field.
bool validFormField(std::string_view xtag, std::string_view data);

}  // namespace domino::ui
