/*
 * Sends a request on construction and holds the awaiting routine until its answer is final.
 * KeepWaiting polls request_; on a 429 it sets retryAt_, and once that time comes Send replaces
 * request_, so answer() refers to the latest attempt.
 */
#include "server/ServerCall.h"

#include <algorithm>

namespace eggfall {

ServerCall::ServerCall(WebClient& web, std::string url, std::size_t maxBytes)
    : web_(web), url_(std::move(url)), maxBytes_(maxBytes) {
  Send();
}

ServerCall::ServerCall(WebClient& web, std::string url, std::string body, std::string contentType,
                       std::size_t maxBytes)
    : web_(web),
      url_(std::move(url)),
      body_(std::move(body)),
      contentType_(std::move(contentType)),
      maxBytes_(maxBytes) {
  Send();
}

void ServerCall::Send() {
  if (body_)
    request_ = maxBytes_ ? web_.PostBounded(url_, *body_, contentType_, maxBytes_)
                         : web_.Post(url_, *body_, contentType_);
  else
    request_ = maxBytes_ ? web_.GetBounded(url_, maxBytes_) : web_.Get(url_);
  // Empty during construction; on a resend it attaches the hook to the new request, which knows
  // nothing of the old one's.
  if (hook_) {
    if (request_->isDone())
      hook_(*request_);
    else
      request_->onComplete = hook_;
  }
}

void ServerCall::OnEachAnswer(std::function<void(const WebRequest&)> hook) {
  hook_ = std::move(hook);
  if (request_->isDone())
    hook_(*request_);
  else
    request_->onComplete = hook_;
}

bool ServerCall::KeepWaiting(const FrameTime& now) {
  if (!request_->isDone())
    return true;
  const bool busy = request_->error().empty() && request_->responseCode() == 429;
  if (!busy || retries_ >= kMaxRetries)
    return false;
  if (!retryAt_) {
    const long named = request_->retryAfterSeconds();
    // A named delay of 5 waits 5 seconds, 120 waits 30, and a negative value waits 1.
    const double wait = named < 0 ? 1.0 : std::min<double>(named, kMaxRetryWaitSeconds);
    retryAt_ = now.realtimeSinceStartup + wait;
    return true;
  }
  if (now.realtimeSinceStartup < *retryAt_)
    return true;
  // Cleared so that another 429 gets its own delay.
  retryAt_.reset();
  ++retries_;
  Send();
  return true;
}

}  // namespace eggfall
