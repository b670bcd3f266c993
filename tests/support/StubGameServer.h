#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/protocol/Actions.h"
#include "server/protocol/RequestVerifier.h"

namespace eggfall::test {

/// A game server on 127.0.0.1 in the test's own process, for the game's
/// client: it records every request as it arrived (raw target, decoded query,
/// a POST's body) with the check the real server makes of it under `kKey`,
/// and answers each action with the status and body set for it. Unless told
/// otherwise an action gets what the real server answers when it has nothing
/// to give: {"result":[]} for the notification list, {"result":"ok"} for a
/// notification report, {} for the rest. Pictures come from `Picture`, other
/// paths get 404, and requests to "/hang" are held until the server stops.
class StubGameServer {
 public:
  static constexpr const char* kKey = "stub-server-key";

  struct Seen {
    std::string path;
    std::string target;  // path and query exactly as sent
    std::multimap<std::string, std::string> params;
    std::string method = "GET";
    std::string body;  // a POST's, byte for byte
    std::string contentType;
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    // The request to a script checked as the real server checks it, under
    // kKey; refused with no layout for other paths and the run actions.
    VerifiedRequest verified;

    std::string param(const std::string& key) const {
      auto it = params.find(key);
      return it == params.end() ? std::string("<absent>") : it->second;
    }
    bool has(const std::string& key) const { return params.count(key) != 0; }
    std::string action() const { return has("action") ? param("action") : ""; }
    /// The verified value of `key` ("" when the request was refused).
    std::string value(const char* key) const { return verified.Value(key); }
    std::string apiKey() const { return has("apiKey") ? param("apiKey") : ""; }
  };

  StubGameServer() {
    answers_["getNotifications"] = R"({"result":[]})";
    answers_["notificationSent"] = R"({"result":"ok"})";
    answers_["notificationClicked"] = R"({"result":"ok"})";
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Seen seen;
      seen.path = req.path;
      seen.target = req.target;
      seen.method = req.method;
      seen.body = req.body;
      seen.contentType = req.get_header_value("Content-Type");
      for (const auto& [k, v] : req.params)
        seen.params.emplace(k, v);
      std::optional<Script> script = FindScript(req.path);
      if (script) {
        const auto mark = req.target.find('?');
        seen.verified = VerifyRequest(
            *script, mark == std::string::npos ? "" : req.target.substr(mark + 1), kKey);
      }
      std::string body = "{}";
      std::string type = "application/json";
      int status = 200;
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(seen);
        auto action = seen.action();
        if (auto it = answers_.find(action); it != answers_.end())
          body = it->second;
        if (auto it = statuses_.find(action); it != statuses_.end())
          status = it->second;
        if (auto it = busy_.find(action); it != busy_.end() && it->second.times > 0) {
          --it->second.times;
          res.status = 429;
          res.set_header("Retry-After", it->second.retryAfter);
          res.set_content(R"({"error":"too many requests"})", "application/json");
          return;
        }
        if (auto it = pictures_.find(req.path); it != pictures_.end()) {
          body = it->second;
          type = "image/png";
          status = pictureStatuses_.count(req.path) ? pictureStatuses_[req.path] : 200;
        } else if (!script) {
          status = 404;
          body = "not here";
        }
      }
      res.status = status;
      res.set_content(body, type);
    };
    server_.Get("/hang", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        seen_.push_back(
            {req.path, req.target, {}, req.method, {}, {}, std::chrono::steady_clock::now(), {}});
      }
      std::unique_lock lock(mutex_);
      stopping_cv_.wait(lock, [this] { return stopping_; });
      res.set_content("late", "text/plain");
    });
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    // The game opens one connection per notification report, up to 64 at
    // once.
    server_.new_task_queue = [] { return new httplib::ThreadPool(96); };
    server_.set_socket_options([this](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      socket_ = sock;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The library listens with a queue of 5, too short for those 64.
    ::listen(socket_, 128);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~StubGameServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopping_cv_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Answer(const std::string& action, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[action] = std::move(body);
  }
  /// Answers `action` with `status` and `body` (a refusal, say).
  void Answer(const std::string& action, int status, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[action] = std::move(body);
    statuses_[action] = status;
  }
  /// Answers `action` with `status`, its body as it was.
  void Status(const std::string& action, int status) {
    std::lock_guard lock(mutex_);
    statuses_[action] = status;
  }
  /// Answers `action` with 429 and a Retry-After of `retryAfter` the next
  /// `times` times, then as set.
  void Busy(const std::string& action, int times, std::string retryAfter) {
    std::lock_guard lock(mutex_);
    busy_[action] = {times, std::move(retryAfter)};
  }
  void Picture(const std::string& path, std::string bytes, int status = 200) {
    std::lock_guard lock(mutex_);
    pictures_[path] = std::move(bytes);
    pictureStatuses_[path] = status;
  }
  /// Every request seen for `action` ("" for all), in arrival order.
  std::vector<Seen> seen(const std::string& action = "") const {
    std::lock_guard lock(mutex_);
    std::vector<Seen> out;
    for (const Seen& s : seen_) {
      if (action.empty() || s.action() == action)
        out.push_back(s);
    }
    return out;
  }
  /// Forgets the requests seen so far.
  void Clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  socket_t socket_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::vector<Seen> seen_;
  std::map<std::string, std::string> answers_;
  std::map<std::string, int> statuses_;
  struct BusyAnswers {
    int times = 0;
    std::string retryAfter;
  };
  std::map<std::string, BusyAnswers> busy_;
  std::map<std::string, std::string> pictures_;
  std::map<std::string, int> pictureStatuses_;
};

}  // namespace eggfall::test
