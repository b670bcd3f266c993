#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/SceneSystem.h"
#include "platform/core/WaitCondition.h"

namespace eggfall {

/// One HTTP request (a GET, or a POST with a body). A routine waits for it
/// with `co_await *request`; then the
/// body is in `text` (and `bytes`), and `error` holds the transport's error
/// text when the request failed (empty otherwise). An HTTP error status is
/// not a transport error: its body is delivered and `responseCode` says it;
/// `succeeded` is the one test of "the server answered yes".
class WebRequest final : public WaitCondition {
 public:
  explicit WebRequest(std::string url) : url_(std::move(url)) {}

  const std::string& url() const { return url_; }
  bool isDone() const { return done_; }
  const std::string& text() const { return body_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const std::string& error() const { return error_; }
  long responseCode() const { return responseCode_; }
  /// Done, no transport error, and a 2xx status.
  bool succeeded() const {
    return done_ && error_.empty() && responseCode_ >= 200 && responseCode_ < 300;
  }
  /// The answer's Retry-After in whole seconds (the delay form; a date is
  /// not read), or -1 when it had none.
  long retryAfterSeconds() const { return retryAfter_; }
  /// What became of the request, for the log: "HTTP 503", or the
  /// transport's error.
  std::string outcome() const;

  bool KeepWaiting(const FrameTime&) override { return !done_; }

  /// Called by the client when the transfer ends.
  void Complete(long code, std::string body, std::string error);
  /// Runs once, when the request completes, even when the routine that
  /// sent it has ended (the client keeps the request alive until then).
  std::function<void(const WebRequest&)> onComplete;

  /// Called by the client before `Complete` when the answer named one.
  void SetRetryAfter(long seconds) { retryAfter_ = seconds; }

 private:
  std::string url_;
  bool done_ = false;
  long responseCode_ = 0;
  long retryAfter_ = -1;
  std::string body_;
  std::vector<std::uint8_t> bytes_;
  std::string error_;
};

/// Web requests. Requests run in the background of the main thread: the
/// client advances them in `Poll` (once per frame, through its scene system)
/// and never blocks a frame. The client keeps each request alive until it
/// completes, so a routine that is stopped mid-wait does not cancel the
/// transfer (a score upload started at quit still reaches the server).
class WebClient {
 public:
  virtual ~WebClient() = default;
  virtual std::shared_ptr<WebRequest> Get(const std::string& url) = 0;
  /// As `Get`, for an answer that must stay within `maxBytes`: a bigger one
  /// is cut off and completes with an error and an empty body.
  virtual std::shared_ptr<WebRequest> GetBounded(const std::string& url, std::size_t maxBytes) = 0;
  /// An HTTP POST of `body`, sent byte for byte as `contentType` (a single
  /// header value; one with a line break is refused with an error). The
  /// answer is delivered as for `Get`.
  virtual std::shared_ptr<WebRequest> Post(const std::string& url, std::string body,
                                           const std::string& contentType) = 0;
  /// As `Post`, for an answer that must stay within `maxBytes` (as
  /// `GetBounded`).
  virtual std::shared_ptr<WebRequest> PostBounded(const std::string& url, std::string body,
                                                  const std::string& contentType,
                                                  std::size_t maxBytes) = 0;
  /// Advances transfers and completes finished requests.
  virtual void Poll() = 0;
  /// Waits up to `seconds` of real time for outstanding transfers (used at
  /// quit); what is still running then is abandoned with an error.
  virtual void Drain(double seconds) = 0;
  virtual int outstanding() const = 0;
};

/// libcurl behind `WebClient`: HTTP and HTTPS with the peer's certificate
/// verified, redirects followed, a generous transfer timeout.
class CurlWebClient final : public WebClient {
 public:
  /// `caFile`: a PEM file of the CAs to trust instead of the system's (a
  /// server behind a private CA); empty for the system's.
  explicit CurlWebClient(std::string caFile = {});
  ~CurlWebClient() override;
  CurlWebClient(const CurlWebClient&) = delete;
  CurlWebClient& operator=(const CurlWebClient&) = delete;

  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  std::shared_ptr<WebRequest> GetBounded(const std::string& url, std::size_t maxBytes) override;
  std::shared_ptr<WebRequest> Post(const std::string& url, std::string body,
                                   const std::string& contentType) override;
  std::shared_ptr<WebRequest> PostBounded(const std::string& url, std::string body,
                                          const std::string& contentType,
                                          std::size_t maxBytes) override;
  void Poll() override;
  void Drain(double seconds) override;
  int outstanding() const override;

  /// One running transfer (defined with the client).
  struct Transfer;

 private:
  /// Starts a GET (`post` null) or a POST of `*post` as `contentType`.
  std::shared_ptr<WebRequest> Start(const std::string& url, std::size_t maxBytes, std::string* post,
                                    const std::string& contentType);
  static void Release(Transfer& t);

  void* multi_;
  std::string caFile_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  bool performDue_ = false;
};

/// The scene system that polls a web client once per frame.
class WebSystem final : public SceneSystem {
 public:
  explicit WebSystem(WebClient& client) : client_(client) {}
  void Step(Scene&) override { client_.Poll(); }

 private:
  WebClient& client_;
};

}  // namespace eggfall
