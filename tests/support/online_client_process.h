#pragma once
// A headless `domino online` player for tests: started against a test's
// dominod with a data folder of its own, its output in that folder, killed
// when the object goes. Header-only; the program needs DOMINO_PATH.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dominod_process.h"

extern char** environ;

namespace dominod::test {

class OnlineClient {
  public:
    OnlineClient(const Dominod& server, const std::string& name,
                 std::vector<std::string> extra = {})
        : dir_(server.dataDir().parent_path() / ("client-" + name)) {
        std::filesystem::create_directories(dir_);
        std::vector<std::string> args = {
            DOMINO_PATH,        "online",      "--name",          name,
            "--data-dir",       dir_.string(), "--server-host",   "127.0.0.1",
            "--server-proto",   "http://",     "--server-port",   std::to_string(server.httpPort()),
            "--server-wsproto", "ws://",       "--server-wsport", std::to_string(server.wsPort()),
            "--wait1",          "0.05",        "--timeout",       "300"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = (dir_ / "out.txt").string(), err = (dir_ / "err.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&pid_, DOMINO_PATH, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~OnlineClient() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    OnlineClient(const OnlineClient&) = delete;
    OnlineClient& operator=(const OnlineClient&) = delete;

    bool started() const { return pid_ > 0; }
    // The exit status once it ended by itself; -1 while it runs.
    int exited() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return pid_ > 0 ? -1 : status_;
    }
    // What it printed on stdout and on stderr.
    std::string out() const { return read(dir_ / "out.txt"); }
    std::string err() const { return read(dir_ / "err.txt"); }
    // Waits (real time) until stdout matches `pattern`.
    bool waitFor(const std::string& pattern, double seconds) const {
        const std::regex re(pattern);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            if (std::regex_search(out(), re)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int status_ = -1;
};

}  // namespace dominod::test
