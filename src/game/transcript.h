#pragma once
// The record of simulated games: JSON Lines, one event per line (the format
// is described in docs/transcript.md). Keys keep the documented order.
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/rules.h"

namespace domino {

class TranscriptWriter {
  public:
    // Writes nothing.
    TranscriptWriter() = default;
    // Writes to `out`, which must outlive the writer.
    explicit TranscriptWriter(std::ostream& out) : out_(&out) {}
    // Opens (truncates) a file; returns false with a reason when it cannot.
    bool open(const std::string& path, std::string& error);

    bool enabled() const { return out_ != nullptr; }

    // `levels`: the computer player's level for the team of seats 0 and 2,
    // then for the team of seats 1 and 3.
    void game(int g, const std::string& rules, const Rule& rule, const int (&levels)[2],
              const std::vector<std::string>& players, const std::vector<std::string>& teams);
    void deal(int g, int r, const std::vector<std::vector<std::string>>& hands);
    void lead(int g, int r, int seat);
    void play(int g, int r, int seat, const std::string& tile, const std::string& end,
              const std::vector<std::string>& hand, int lvalue, int rvalue);
    void pass(int g, int r, int seat, const std::vector<std::string>& hand, int lvalue, int rvalue);
    void round(int g, int r, int winner, const std::string& lastWinner, bool blocked, int points,
               const std::string& team, int total0, int total1, int64_t balance);
    void gameover(int g, const std::string& winnerTeam, bool zapato, int total0, int total1,
                  int64_t balance);
    // Lines already written by another writer, as they stand.
    void raw(const std::string& lines);
    void flush();

  private:
    void line(const std::string& text);
    std::unique_ptr<std::ofstream> file_;
    std::ostream* out_ = nullptr;
};

}  // namespace domino
