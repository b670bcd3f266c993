#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eggfall::backend::testing {

struct RawResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower case
  std::string body;

  // The first value of `name` (lower case), or empty.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// One TCP connection to 127.0.0.1 that sends exactly the bytes a test gives,
// for what an HTTP client library would never send (pipelines, floods,
// bytes one at a time).
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // False when the peer is gone.
  bool Send(std::string_view bytes);
  // The next whole answer (Content-Length body; none for HEAD), or nothing on
  // close or after `timeout`.
  std::optional<RawResponse> Read(bool head = false,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when the peer closes the connection within `timeout`.
  bool ClosedWithin(std::chrono::milliseconds timeout);

 private:
  bool Fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string pending_;
};

// GET `target` with `headers` (each "Name: value"), HTTP/1.1, keep-alive.
std::string GetText(const std::string& target, const std::vector<std::string>& headers = {});

// gunzip of `data`, or nothing when it is not gzip.
std::optional<std::string> Gunzip(const std::string& data);

}  // namespace eggfall::backend::testing
