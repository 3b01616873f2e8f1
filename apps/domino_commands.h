#pragma once
// The domino program's commands. Each command lives in its own file and
// registers itself with a static DominoCommand object, so adding one touches
// no shared list.
#include <functional>
#include <string>
#include <vector>

namespace domino::app {

using CommandMain = std::function<int(const std::vector<std::string>& args)>;

struct DominoCommand {
    DominoCommand(std::string name, std::string summary, CommandMain run);
};

struct RegisteredCommand {
    std::string name;
    std::string summary;
    CommandMain run;
};

const std::vector<RegisteredCommand>& registeredCommands();

}  // namespace domino::app
