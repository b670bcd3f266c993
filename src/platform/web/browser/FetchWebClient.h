#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/web/WebClient.h"

namespace eggfall {

/// The browser's requests behind `WebClient`, through emscripten's fetch
/// (XMLHttpRequest): the page's own origin needs no CORS, a transfer runs
/// in the browser and completes in the frame's `Poll` after it ends. An
/// answer over its bound is cut off (the transfer aborted) and completes
/// with an error and an empty body.
class FetchWebClient final : public WebClient {
 public:
  FetchWebClient();
  ~FetchWebClient() override;
  FetchWebClient(const FetchWebClient&) = delete;
  FetchWebClient& operator=(const FetchWebClient&) = delete;

  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  std::shared_ptr<WebRequest> GetBounded(const std::string& url, std::size_t maxBytes) override;
  std::shared_ptr<WebRequest> Post(const std::string& url, std::string body,
                                   const std::string& contentType) override;
  std::shared_ptr<WebRequest> PostBounded(const std::string& url, std::string body,
                                          const std::string& contentType,
                                          std::size_t maxBytes) override;
  void Poll() override;
  /// A page cannot wait: what is running goes on in the browser while the
  /// page stays open.
  void Drain(double seconds) override;
  int outstanding() const override;

  /// One running transfer (defined with the client).
  struct Transfer;

 private:
  std::shared_ptr<WebRequest> Start(const std::string& url, std::size_t maxBytes, std::string* post,
                                    const std::string& contentType);

  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace eggfall
