/*
 * Stores a transfer's outcome in its request, then runs the completion hook once every field is
 * set.
 */
#include "platform/web/WebClient.h"

namespace eggfall {

void WebRequest::Complete(long code, std::string body, std::string error) {
  responseCode_ = code;
  // Copied before the next line moves the body away.
  bytes_.assign(body.begin(), body.end());
  body_ = std::move(body);
  error_ = std::move(error);
  done_ = true;
  if (auto hook = std::move(onComplete)) {
    // A moved-from function has an unspecified state, so it is emptied explicitly.
    onComplete = nullptr;
    hook(*this);
  }
}

std::string WebRequest::outcome() const {
  if (!error_.empty())
    return error_;
  return "HTTP " + std::to_string(responseCode_);
}

}  // namespace eggfall
