/*
 * Answers real HTTP requests over loopback sockets with replies a test has registered by path. The
 * constructor listens and starts an accept thread, which gives each connection a thread of its
 * own; that thread reads the request's headers, counts it, looks up its answer and sends it. The
 * answer table, the open descriptors and the handler threads share one mutex, while the request
 * count and the stop flag are atomic. The lookup happens as the request arrives, so an answer has
 * to be registered before its request is made.
 */
#pragma once
// A scripted HTTP server for tests, on a loopback port the system picks.
// Each request is answered by its path (without the leading "/"): a status,
// a body and a delay; a path with no answer is held open, unanswered, until
// the server goes. Header-only, so any test program can use it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace domino::testing {

class ScriptedHttp {
  public:
    struct Answer {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };

    ScriptedHttp() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("cannot listen");
        // The bind asked for port 0, so the port actually given is known only by reading the
        // address back.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // The acceptor is joined before the handlers are collected, so none can be added afterwards.
    // Handlers are joined outside the lock because serve() takes the same mutex, and their
    // descriptors are closed only when no handler can still use them.
    ~ScriptedHttp() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        acceptor_.join();
        std::vector<std::thread> handlers;
        {
            std::lock_guard lock(m_);
            for (int c : open_) ::shutdown(c, SHUT_RDWR);
            handlers.swap(handlers_);
        }
        for (auto& t : handlers) t.join();
        for (int c : open_) ::close(c);
    }

    void answer(const std::string& path, Answer a) {
        std::lock_guard lock(m_);
        answers_[path] = std::move(a);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int requests() const { return requests_.load(); }

  private:
    void acceptLoop() {
        while (!stopping_) {
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::lock_guard lock(m_);
            open_.push_back(c);
            handlers_.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c) {
        std::string in;
        char buf[4096];
        std::size_t headerEnd;
        while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
            auto n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, std::size_t(n));
        }
        ++requests_;
        const auto sp = in.find(' ');
        // For "GET /abc HTTP/1.1" sp is 3, so the path starts at 5, past the slash, and has 8 - 3
        // - 2 = 3 characters: "abc".
        const std::string path = in.substr(sp + 2, in.find(' ', sp + 1) - sp - 2);
        std::optional<Answer> a;
        {
            std::lock_guard lock(m_);
            if (auto it = answers_.find(path); it != answers_.end()) a = it->second;
        }
        if (!a) {
            // Blocks until the client closes or the destructor shuts the socket down; the request
            // has already been counted.
            while (::recv(c, buf, sizeof buf, 0) > 0) {
            }
            return;
        }
        std::this_thread::sleep_for(a->delay);
        std::string out = "HTTP/1.1 " + std::to_string(a->status) +
                          " Scripted\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(a->body.size()) + "\r\nConnection: close\r\n\r\n" +
                          a->body;
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        ::shutdown(c, SHUT_WR);
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::mutex m_;
    std::map<std::string, Answer> answers_;
    std::vector<int> open_;
    std::vector<std::thread> handlers_;
};

}  // namespace domino::testing
