// domino: the game client. "domino [options]" plays; "domino COMMAND ..."
// runs one of the registered commands (profile, sim, ...).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/domino_commands.h"

namespace domino::app {

namespace {
// Collects the program's commands in one table and hands control to the one named on the command
// line. Static DominoCommand objects fill the table before main looks for a matching name, passes
// it the remaining arguments and returns its result as the exit code. The table is a
// function-local static, built on first use, so commands in other source files can register in
// whatever order those files are initialised.
std::vector<RegisteredCommand>& commandTable() {
    static std::vector<RegisteredCommand> table;
    return table;
}
}  // namespace

DominoCommand::DominoCommand(std::string name, std::string summary, CommandMain run) {
    commandTable().push_back({std::move(name), std::move(summary), std::move(run)});
}

const std::vector<RegisteredCommand>& registeredCommands() {
    return commandTable();
}

}  // namespace domino::app

namespace {
void printUsage() {
    std::printf(
        "usage: domino [play options]\n"
        "       domino COMMAND [options]\n\n"
        "Partnership dominoes: solo against the computer, online, or watching a table.\n\n"
        "Commands:\n");
    // A copy, since the table is const here and stands in registration order, which can differ
    // between builds; sorting keeps the listing steady.
    auto commands = domino::app::registeredCommands();
    std::sort(commands.begin(), commands.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& c : commands) std::printf("  %-10s %s\n", c.name.c_str(), c.summary.c_str());
    std::printf(
        "\n'domino play --help' lists the play options; 'domino COMMAND --help' a command's;\n"
        "'domino --version' the version.\n");
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        printUsage();
        return 0;
    }
    if (!args.empty() && (args[0] == "--version" || args[0] == "-V" || args[0] == "version")) {
        std::printf("domino %s\n", DOMINO_VERSION);
        return 0;
    }
    std::string name = "play";
    // A first argument that starts with a dash belongs to play and stays in args: "domino --demo"
    // runs play with --demo, while "domino sim --help" runs sim with --help alone.
    if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
        name = args[0];
        args.erase(args.begin());
    }
    for (const auto& c : domino::app::registeredCommands()) {
        if (c.name == name) return c.run(args);
    }
    std::fprintf(stderr, "domino: unknown command '%s' (see domino --help)\n", name.c_str());
    return 2;
}
