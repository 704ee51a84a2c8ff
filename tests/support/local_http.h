#pragma once
// A plain HTTP server on 127.0.0.1 for tests that let a real browser visit pages: every GET is
// answered by the test's own function (path → whole response), and the paths served are kept.
// It listens only on the loopback address and ends with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace vxtest {

class LocalHttpServer {
public:
    using Handler = std::function<std::string(const std::string& Path)>;

    // A response with the given extra header lines ("Name: value\r\n" each) and body.
    static std::string Response(const std::string& Headers, const std::string& Body,
                                const std::string& Status = "200 OK") {
        return "HTTP/1.1 " + Status + "\r\nConnection: close\r\n" + Headers +
               "Content-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
    }

    explicit LocalHttpServer(Handler Answer) : answer_(std::move(Answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // 0 when the server could not listen.
    int Port() const { return port_; }
    std::string Url(const std::string& Path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + Path;
    }
    bool Served(const std::string& Path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return served_.count(Path) > 0;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 2000) <= 0) break;
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // A browser opens spare connections it may close unused.
            if (request.rfind("GET ", 0) != 0) {
                ::close(client);
                continue;
            }
            const std::string path = request.substr(4, request.find(' ', 4) - 4);
            const std::string response = answer_(path);
            (void)!::write(client, response.data(), response.size());
            ::close(client);
            std::lock_guard<std::mutex> lock(mutex_);
            served_.insert(path);
        }
    }

    Handler answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::set<std::string> served_;
};

}  // namespace vxtest
