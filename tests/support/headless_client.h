#pragma once
// One `domino online` process (the real client without a window, the
// computer playing its seat) at a test's dominod; its output goes to files
// of its own folder beside the server's data folder. The process is killed
// when the object goes.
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

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One `domino online` process; its output goes to files of its own folder.
class Client {
  public:
    Client(const Dominod& server, const std::string& name, std::vector<std::string> extra,
           int wsPort = 0)
        : name_(name),
          dir_(server.dataDir().parent_path() /
               (server.dataDir().filename().string() + "-" + name)) {
        std::filesystem::create_directories(dir_);
        std::vector<std::string> args = {
            DOMINO_PATH,        "online",
            "--name",           name,
            "--data-dir",       dir_.string(),
            "--server-host",    "127.0.0.1",
            "--server-proto",   "http://",
            "--server-port",    std::to_string(server.httpPort()),
            "--server-wsproto", "ws://",
            "--server-wsport",  std::to_string(wsPort ? wsPort : server.wsPort()),
            "--wait1",          "0.02",
            "--timeout",        "240"};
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
        const int rc = posix_spawn(&pid_, DOMINO_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
    }
    ~Client() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0 || status_ >= 0; }
    // The exit status once it ended by itself; -1 while it runs.
    int exited() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return pid_ > 0 ? -1 : status_;
    }
    // The exit status once it ended by itself within `seconds`; -1 otherwise.
    int wait(double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return status_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // Waits until the output holds a line matching `pattern`; its match.
    std::smatch waitFor(const std::string& pattern, double seconds) {
        const std::regex re(pattern);
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        std::smatch m;
        while (std::chrono::steady_clock::now() < until) {
            text_ = out();
            if (std::regex_search(text_, m, re)) return m;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return m;
    }
    std::string out() const { return readFile(dir_ / "out.txt"); }
    std::string err() const { return readFile(dir_ / "err.txt"); }
    std::string ddupit() const {
        std::smatch m;
        static const std::regex re(R"(as \S+ \((\w+)\), coins (-?\d+))");
        const std::string text = out();
        return std::regex_search(text, m, re) ? m[1].str() : "";
    }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string text_;
};

}  // namespace dominod::test
