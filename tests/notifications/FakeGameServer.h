#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/protocol/Actions.h"
#include "server/protocol/RequestVerifier.h"

namespace eggfall::test {

/// The notifications script of a game server on 127.0.0.1, in this process:
/// it answers "getNotifications" with `SetList`'s body and every report with
/// {"result":"ok"}, and keeps each request checked against the shared key.
class FakeGameServer {
 public:
  static constexpr const char* kKey = "notify-test-key";

  struct Request {
    std::string rawQuery;
    VerifiedRequest verified;
    std::string action() const { return verified.layout ? std::string(verified.layout->name) : ""; }
    std::string value(const char* key) const { return verified.Value(key); }
    std::string apiKey() const {
      auto q = ParseQuery(rawQuery);
      const std::string* k = q.Find("apiKey");
      return k ? *k : "";
    }
  };

  FakeGameServer() {
    // The game opens one connection per report, up to 64 at once.
    server_.new_task_queue = [] { return new httplib::ThreadPool(96); };
    server_.Get(std::string(kNotificationsScriptPath),
                [this](const httplib::Request& req, httplib::Response& res) {
                  const std::string& target = req.target;
                  const auto mark = target.find('?');
                  Request r{mark == std::string::npos ? "" : target.substr(mark + 1), {}};
                  r.verified = VerifyRequest(Script::Notifications, r.rawQuery, kKey);
                  std::lock_guard<std::mutex> lock(mutex_);
                  requests_.push_back(r);
                  if (auto it = statuses_.find(r.action()); it != statuses_.end())
                    res.status = it->second;
                  if (r.action() == "getNotifications")
                    res.set_content(list_, "application/json");
                  else
                    res.set_content(R"({"result":"ok"})", "application/json");
                });
    server_.set_socket_options([this](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      socket_ = sock;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The library listens with a queue of 5; the game connects up to 64
    // times at once, so the queue is made deep enough for that.
    ::listen(socket_, 128);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeGameServer() {
    server_.stop();
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void SetList(std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    list_ = std::move(body);
  }
  /// Answers `action` with `status` (its body stays as it was).
  void SetStatus(const std::string& action, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_[action] = status;
  }
  std::vector<Request> Requests(const std::string& action = "") const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Request> out;
    for (const auto& r : requests_)
      if (action.empty() || r.action() == action)
        out.push_back(r);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  socket_t socket_ = -1;
  mutable std::mutex mutex_;
  std::string list_ = R"({"result":[]})";
  std::vector<Request> requests_;
  std::map<std::string, int> statuses_;
};

}  // namespace eggfall::test
