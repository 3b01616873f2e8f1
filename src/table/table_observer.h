#pragma once
// What a watcher of a solo table hears from the round driver: the deal, the
// leader, every move and pass, each round's result and the game's end. The
// headless simulator writes its transcript from these.
#include <cstdint>
#include <string>
#include <vector>

namespace domino {

class TableObserver {
  public:
    virtual ~TableObserver() = default;
    // A new game starts (before its first deal).
    virtual void onGameStart() {}
    // The four hands as given to the computer player at the deal, by seat.
    virtual void onDeal(const std::vector<std::vector<std::string>>& /*hands*/) {}
    virtual void onLead(int /*seat*/) {}
    // A move the computer player made (for any seat; a person's taps are not
    // reported). `end` is where the tile went; `hand` the pieces the seat was
    // choosing from.
    virtual void onPlay(int /*seat*/, const std::string& /*tile*/, const std::string& /*end*/,
                        const std::vector<std::string>& /*hand*/, int /*lvalue*/, int /*rvalue*/) {}
    virtual void onPass(int /*seat*/, const std::vector<std::string>& /*hand*/, int /*lvalue*/,
                        int /*rvalue*/) {}
    virtual void onRound(int /*winner*/, const std::string& /*lastWinner*/, bool /*blocked*/,
                         int /*points*/, const std::string& /*team*/, int /*total0*/,
                         int /*total1*/) {}
    virtual void onGameOver(const std::string& /*winnerTeam*/, bool /*zapato*/, int /*total0*/,
                            int /*total1*/) {}
    // A notice of the game server ("m01 Ana"), as it is shown.
    virtual void onNotice(const std::string& /*notice*/) {}
};

}  // namespace domino
