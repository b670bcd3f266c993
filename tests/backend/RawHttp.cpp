/*
 * A bare TCP client for tests, built on POSIX sockets. Bytes go out as given, and what comes in
 * gathers in pending_, from which Read cuts one answer and leaves the rest for the next call, so
 * pipelined answers come apart in order. Fill waits and receives for Read against a deadline. A
 * failed connect leaves fd_ at -1, which Send and Fill test before using the socket. The free
 * functions build a request's text and unpack a gzip body.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace eggfall::backend::testing {

std::string RawResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) {
      return value;
    }
  }
  return {};
}

// Tells a header with an empty value from a missing one, which Header cannot.
bool RawResponse::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return header.first == name; });
}

RawConnection::RawConnection(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
  int one = 1;
  if (fd_ >= 0) {
    // Turns off the delay that joins small writes, so bytes sent one at a time are not held back
    // waiting for more.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    // send may take only part of the bytes, so the loop drops what was taken and goes on.
    // MSG_NOSIGNAL makes a closed peer an error return instead of a signal that would end the test
    // process.
    ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return fd_ >= 0;
}

bool RawConnection::Fill(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Stopping at zero also keeps a negative timeout from reaching poll, which would then wait
  // without limit.
  if (fd_ < 0 || left.count() <= 0) {
    return false;
  }
  pollfd wait{fd_, POLLIN, 0};
  if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
    return false;
  }
  char buffer[65536];
  ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
  if (got <= 0) {
    return false;
  }
  pending_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

std::optional<RawResponse> RawConnection::Read(bool head, std::chrono::milliseconds timeout) {
  // One deadline covers head and body, so a peer that trickles bytes cannot stretch the wait.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t end;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill(deadline)) {
      return std::nullopt;
    }
  }
  RawResponse response;
  std::string head_text = pending_.substr(0, end);
  std::size_t lineEnd = head_text.find("\r\n");
  std::string statusLine = head_text.substr(0, lineEnd);
  // In "HTTP/1.1 200 OK" the code sits at indexes 9 to 11, so 12 characters are the least that can
  // hold it.
  if (statusLine.size() < 12 || !statusLine.starts_with("HTTP/1.")) {
    return std::nullopt;
  }
  response.status = std::stoi(statusLine.substr(9, 3));
  std::size_t at = lineEnd == std::string::npos ? head_text.size() : lineEnd + 2;
  while (at < head_text.size()) {
    std::size_t next = head_text.find("\r\n", at);
    std::string line =
        head_text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    at = next == std::string::npos ? head_text.size() : next + 2;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') {
      value.erase(0, 1);
    }
    response.headers.emplace_back(name, value);
  }
  pending_.erase(0, end + 4);
  std::size_t length = 0;
  // An answer to HEAD may state the length of a body it does not carry, and waiting for that body
  // would run into the timeout.
  if (!head && response.HasHeader("content-length")) {
    length = std::stoul(response.Header("content-length"));
  }
  while (pending_.size() < length) {
    if (!Fill(deadline)) {
      return std::nullopt;
    }
  }
  response.body = pending_.substr(0, length);
  // Bytes past this body belong to the next answer and stay in pending_.
  pending_.erase(0, length);
  return response;
}

bool RawConnection::ClosedWithin(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    // poll ignores a negative descriptor, so a connection that was never made waits out the
    // timeout and gives false.
    pollfd wait{fd_, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    char buffer[4096];
    ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return true;
    }
    // Data before the close is kept, so a later Read can still return it.
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string GetText(const std::string& target, const std::vector<std::string>& headers) {
  std::string text = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const std::string& header : headers) {
    text += header + "\r\n";
  }
  return text + "\r\n";
}

std::optional<std::string> Gunzip(const std::string& data) {
  z_stream stream{};
  // 15 is the largest window, and adding 16 makes zlib accept only the gzip format.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) {
    return std::nullopt;
  }
  std::string output;
  char buffer[16384];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int result = Z_OK;
  // Input that is cut short ends the loop too: inflate can make no more progress and returns an
  // error instead of Z_OK.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    // avail_out is the space left over, so with 384 bytes left 16000 are appended.
    output.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) {
    return std::nullopt;
  }
  return output;
}

}  // namespace eggfall::backend::testing
