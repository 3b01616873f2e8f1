/*
 * Starts a server as a child process, waits until it has reported its ports, and later stops it or
 * reads its CPU time and memory from /proc. Both start functions go through the same spawn and
 * port wait, and hand back a Child that owns the process. Its pid is positive only until the
 * process has been reaped.
 */
#include "load_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace dominod::load {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Takes the arguments by value because argv points into these strings. The prefix must go in
// before the pointers are collected, since an insertion moves the strings.
pid_t spawn(std::vector<std::string> args, const std::string& cpus, const fs::path& out,
            const fs::path& err) {
    // taskset replaces itself with the program, so the pid returned is still the program's own.
    if (!cpus.empty()) args.insert(args.begin(), {"taskset", "-c", cpus});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawnp searches PATH and returns its error number directly instead of setting errno.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args.front());
    return pid;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits until `file` holds a JSON object with member `ws`.
nlohmann::json waitForPorts(Child& c, const fs::path& file, const std::string& what) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        // With exceptions off, an empty or half-written line gives a discarded value that is no
        // object, so the loop reopens the file and tries again.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("ws")) return j;
        // A child that died early ends the wait at once, with its stderr in the message, instead
        // of using up the 30 seconds.
        if (c.exited()) throw std::runtime_error(what + " stopped at start: " + slurp(c.log));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error(what + " did not report its port: " + slurp(c.log));
}

}  // namespace

Child::~Child() {
    stop();
}

// Polls without blocking. A finished child is reaped here and its pid set to -1, so that no later
// signal can reach another process that got the same number.
bool Child::exited() {
    if (pid <= 0) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return true;
    }
    return false;
}

void Child::stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!exited() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // exited() clears the pid once it has reaped the child, so a positive pid here means the time
    // ran out. SIGKILL cannot be caught, which is why a blocking wait follows.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

std::unique_ptr<Child> startDominod(const std::string& program, const fs::path& data, int threads,
                                    int tables, const std::string& cpus,
                                    const std::vector<std::string>& extra) {
    // Deletes everything in the folder, so pass only one that may be lost. This also removes a
    // ports.json from an earlier run, which the wait below would otherwise take for the new one.
    fs::remove_all(data);
    fs::create_directories(data);
    // 100 tables give 464 connections: four for each table and 64 spare.
    const std::string connections = std::to_string(tables * 4 + 64);
    // Players answer every message and may move as fast as the table
    // relays; each table is four connections from the loopback addresses.
    std::vector<std::string> args = {program,
                                     "--data-dir",
                                     data.string(),
                                     "--port",
                                     "0",
                                     "--ws-port",
                                     "0",
                                     "--threads",
                                     std::to_string(threads),
                                     "--guests-play",
                                     "--public-tables",
                                     "0",
                                     "--message-rate",
                                     "100000",
                                     "--connections-per-address",
                                     connections,
                                     "--max-connections",
                                     connections,
                                     "--log-level",
                                     "warn"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The Child exists before the process does, so if the port wait throws, its destructor stops
    // the process.
    auto c = std::make_unique<Child>();
    c->log = data / "dominod.log";
    c->pid = spawn(args, cpus, data / "stdout.log", c->log);
    const auto ports = waitForPorts(*c, data / "ports.json", "dominod");
    c->httpPort = ports.at("http").get<int>();
    c->wsPort = ports.at("ws").get<int>();
    return c;
}

std::unique_ptr<Child> startRelay(const std::string& node, const std::string& script,
                                  const std::string& cpus) {
    // Our own pid in the name keeps load generators running side by side apart; two relays started
    // by one process would share the folder.
    const fs::path dir = fs::temp_directory_path() / ("dominod-relay-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto c = std::make_unique<Child>();
    c->log = dir / "relay.log";
    // The relay's stdout goes straight into ports.json, so the port line it prints is what the
    // wait reads.
    c->pid = spawn({node, script, "0"}, cpus, dir / "ports.json", c->log);
    c->wsPort = waitForPorts(*c, dir / "ports.json", "the relay").at("ws").get<int>();
    return c;
}

// With a soft limit of 1024, a hard limit of 4096 and 10000 wanted, it first asks for 10000 for
// both, which needs privilege, and otherwise settles for 4096. Returns 0 when the limit cannot be
// read.
rlim_t raiseFileLimit(rlim_t wanted) {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 0;
    if (r.rlim_cur >= wanted) return r.rlim_cur;
    if (r.rlim_max < wanted) {
        rlimit more{wanted, wanted};
        if (setrlimit(RLIMIT_NOFILE, &more) == 0) return wanted;
    }
    r.rlim_cur = std::min(wanted, r.rlim_max);
    setrlimit(RLIMIT_NOFILE, &r);
    // Read back so that the result is the limit in force even if the call above failed.
    getrlimit(RLIMIT_NOFILE, &r);
    return r.rlim_cur;
}

// The times are in clock ticks: 250 user and 50 system at 100 ticks a second give 3.0. A process
// that is gone gives 0.
double cpuSeconds(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // The command name may itself hold spaces and parentheses, hence the search for the last one.
    // Skipping it and the blank puts field 3 first in the stream.
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long rssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace dominod::load
