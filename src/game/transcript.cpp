/*
 * Turns game events into single-line JSON objects and writes them to one output stream. Each event
 * method starts from a shared header of event name, game and, within a round, the round number,
 * then appends its own fields and passes the dumped text on to be written with a newline. The
 * stream is either borrowed from the caller or a file the writer owns; with neither, every write
 * does nothing. Events land in call order, since nothing here sorts or checks them.
 */
#include "game/transcript.h"

#include <nlohmann/json.hpp>

namespace domino {

using ojson = nlohmann::ordered_json;

namespace {
// A name read from the profile may not be valid UTF-8: it is written with
// replacement characters rather than ending the run.
std::string dumpLine(const ojson& j) {
    // Indent -1 gives compact output, and JSON escapes line breaks inside strings, so an event
    // can't spill onto a second line.
    return j.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// Every line opens with its event and game; events within a round add the round.
ojson event(const char* name, int g) {
    // ordered_json keeps insertion order, so the order of assignments here and in the callers is
    // the key order in the output.
    ojson j;
    j["event"] = name;
    j["game"] = g;
    return j;
}

ojson event(const char* name, int g, int r) {
    ojson j = event(name, g);
    j["round"] = r;
    return j;
}
}  // namespace

bool TranscriptWriter::open(const std::string& path, std::string& error) {
    // Opened into a local first: on failure the writer keeps whatever output it had before.
    auto f = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    if (!*f) {
        error = "cannot write the transcript file '" + path + "'";
        return false;
    }
    // Replacing file_ closes a file opened earlier, so out_ must be repointed straight after or it
    // would dangle.
    file_ = std::move(f);
    out_ = file_.get();
    return true;
}

void TranscriptWriter::line(const std::string& text) {
    if (!out_) return;
    *out_ << text << '\n';
}

void TranscriptWriter::flush() {
    if (out_) out_->flush();
}

void TranscriptWriter::raw(const std::string& lines) {
    // No newline is added, so the text must bring its own final one or the next event joins its
    // last line.
    if (out_ && !lines.empty()) *out_ << lines;
}

void TranscriptWriter::game(int g, const std::string& rules, const Rule& rule,
                            const int (&levels)[2], const std::vector<std::string>& players,
                            const std::vector<std::string>& teams) {
    // Checked before any JSON is built, so a disabled writer costs a simulation almost nothing;
    // line() would drop the text anyway.
    if (!out_) return;
    ojson r;
    r["maxPoints"] = rule.maxPoints;
    r["accOwnPoints"] = rule.accOwnPoints;
    r["force66OnFirstMatch"] = rule.force66OnFirstMatch;
    r["winOnTie"] = rule.winOnTie;
    r["firstTeamWins"] = rule.firstTeamWins;
    r["RoundRobinStart"] = rule.RoundRobinStart;
    ojson j = event("game", g);
    j["rules"] = rules;
    j["rule"] = r;
    // Two numbers in braces become a JSON array, so levels 3 and 5 are written as [3,5].
    j["levels"] = {levels[0], levels[1]};
    j["players"] = players;
    j["teams"] = teams;
    line(dumpLine(j));
}

void TranscriptWriter::deal(int g, int r, const std::vector<std::vector<std::string>>& hands) {
    if (!out_) return;
    ojson j = event("deal", g, r);
    j["hands"] = hands;
    line(dumpLine(j));
}

void TranscriptWriter::lead(int g, int r, int seat) {
    if (!out_) return;
    ojson j = event("lead", g, r);
    j["seat"] = seat;
    line(dumpLine(j));
}

void TranscriptWriter::play(int g, int r, int seat, const std::string& tile, const std::string& end,
                            const std::vector<std::string>& hand, int lvalue, int rvalue) {
    if (!out_) return;
    ojson j = event("play", g, r);
    j["seat"] = seat;
    j["tile"] = tile;
    j["end"] = end;
    j["hand"] = hand;
    j["ends"] = {lvalue, rvalue};
    line(dumpLine(j));
}

void TranscriptWriter::pass(int g, int r, int seat, const std::vector<std::string>& hand,
                            int lvalue, int rvalue) {
    if (!out_) return;
    ojson j = event("pass", g, r);
    j["seat"] = seat;
    j["hand"] = hand;
    j["ends"] = {lvalue, rvalue};
    line(dumpLine(j));
}

void TranscriptWriter::round(int g, int r, int winner, const std::string& lastWinner, bool blocked,
                             int points, const std::string& team, int total0, int total1,
                             int64_t balance) {
    if (!out_) return;
    ojson j = event("round", g, r);
    j["winner"] = winner;
    j["last_winner"] = lastWinner;
    j["blocked"] = blocked;
    j["points"] = points;
    j["team"] = team;
    j["totals"] = {total0, total1};
    j["offline_coins_balance"] = balance;
    line(dumpLine(j));
}

void TranscriptWriter::gameover(int g, const std::string& winnerTeam, bool zapato, int total0,
                                int total1, int64_t balance) {
    if (!out_) return;
    // The two-argument header is used because a game's end belongs to no single round, so the line
    // has no "round" key.
    ojson j = event("gameover", g);
    j["winner_team"] = winnerTeam;
    j["zapato"] = zapato;
    j["totals"] = {total0, total1};
    j["offline_coins_balance"] = balance;
    line(dumpLine(j));
}

}  // namespace domino
