#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/WaitCondition.h"
#include "platform/web/WebClient.h"

namespace eggfall {

/// One request to the game server, as every part of the game sends it: a
/// routine waits for it with `co_await call`, then reads `answer()`.
///
/// A server that is busy answers 429 with a Retry-After; the call sends the
/// same request again after that delay (at most `kMaxRetries` times, each
/// wait at most `kMaxRetryWaitSeconds` of real time, one second when the
/// answer named none), so a crowd of players behind one address still gets
/// its logins and scores through. Every other answer is final.
class ServerCall final : public WaitCondition {
 public:
  static constexpr int kMaxRetries = 3;
  static constexpr double kMaxRetryWaitSeconds = 30;

  /// A GET of `url` (an answer bounded to `maxBytes`; 0 for no bound).
  ServerCall(WebClient& web, std::string url, std::size_t maxBytes = 0);
  /// A POST of `body` as `contentType`.
  ServerCall(WebClient& web, std::string url, std::string body, std::string contentType,
             std::size_t maxBytes);

  bool KeepWaiting(const FrameTime& now) override;

  /// The last answer (the one after the retries).
  const WebRequest& answer() const { return *request_; }
  /// `hook` runs as each answer (a 429 that is sent again, the last one)
  /// comes, also once the routine waiting for this call has ended.
  void OnEachAnswer(std::function<void(const WebRequest&)> hook);

  /// Done with a 2xx status and no transport error.
  bool succeeded() const { return request_->succeeded(); }
  /// Requests sent again after a 429.
  int retries() const { return retries_; }

 private:
  void Send();

  WebClient& web_;
  std::string url_;
  std::optional<std::string> body_;
  std::string contentType_;
  std::size_t maxBytes_ = 0;
  std::shared_ptr<WebRequest> request_;
  std::function<void(const WebRequest&)> hook_;
  std::optional<double> retryAt_;
  int retries_ = 0;
};

}  // namespace eggfall
