#pragma once
// A real dominod for tests: started on 127.0.0.1 with ports the system
// picks and a fresh data folder, stopped (SIGKILL unless terminated) when
// the object goes. Header-only, so every test program that is given
// DOMINOD_PATH can use it (test_server and test_net).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace dominod::test {

// A fresh, empty folder under the build tree's test-data/<program folder>,
// named after the running test. Earlier runs' folders of the same test go;
// this run's stays to be looked at.
inline std::filesystem::path freshDir(const std::string& tag = "") {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    for (auto& c : name)
        if (c == '/') c = '_';
    const fs::path root = fs::path(DOMINO_BINARY_DIR) / "test-data" / DOMINO_TEST_FOLDER;
    const std::string prefix = name + tag + "-";
    std::error_code ec;
    if (fs::exists(root, ec))
        for (const auto& e : fs::directory_iterator(root, ec))
            if (e.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(e.path(), ec);
    fs::path dir = root / (prefix + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

class Dominod {
  public:
    // Starts dominod with --port 0 --ws-port 0 and `extra` arguments, and
    // waits until it has written its ports.
    explicit Dominod(std::filesystem::path dataDir, std::vector<std::string> extra = {})
        : dataDir_(std::move(dataDir)) {
        std::vector<std::string> args = {DOMINOD_PATH, "--data-dir", dataDir_.string(),
                                         "--port",     "0",          "--ws-port",
                                         "0",          "--threads",  "2"};
        for (auto& a : extra) {
            if (a == "--tls-cert") tls_ = true;
            args.push_back(a);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::filesystem::remove(dataDir_ / "ports.json");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string logFile = (dataDir_ / "dominod.log").string();
        posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        int rc = posix_spawn(&pid_, DOMINOD_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start dominod");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(dataDir_ / "ports.json");
            auto j = nlohmann::json::parse(in, nullptr, false);
            if (!j.is_discarded() && j.is_object()) {
                http_ = j.at("http").get<int>();
                ws_ = j.at("ws").get<int>();
                return;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("dominod exited at start: " + log());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill();
        throw std::runtime_error("dominod did not report its ports: " + log());
    }
    ~Dominod() {
        if (pid_ > 0) kill();
    }
    Dominod(const Dominod&) = delete;
    Dominod& operator=(const Dominod&) = delete;

    int httpPort() const { return http_; }
    int wsPort() const { return ws_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // "http://127.0.0.1:N" or "https://..."
    std::string base() const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(http_);
    }
    // What it wrote on stderr.
    std::string log() const {
        std::ifstream in(dataDir_ / "dominod.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // SIGTERM and wait: the exit status (-1 when killed by a signal).
    int terminate() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // SIGKILL and wait.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    std::filesystem::path dataDir_;
    pid_t pid_ = -1;
    int http_ = 0, ws_ = 0;
    bool tls_ = false;
};

}  // namespace dominod::test
