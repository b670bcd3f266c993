/*
 * Runs HTTP requests side by side on one libcurl multi handle. The four request methods lead into
 * Start, which sets up a Transfer and adds it to the handle. Append and Header fill that Transfer
 * while Poll drives libcurl; Poll then completes the request and drops the transfer. Answers are
 * handled only inside Poll, or Drain, which calls it, so one of them has to keep being called for
 * a request to finish.
 */
#include "platform/web/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <mutex>
#include <string_view>

namespace eggfall {

// Stays at one heap address for its whole life, because libcurl holds raw pointers to it, to
// `upload` and to `errorBuffer`. A null `easy` marks a transfer that Poll has finished with and is
// about to erase.
struct CurlWebClient::Transfer {
  std::shared_ptr<WebRequest> request;
  CURL* easy = nullptr;
  std::string body;
  std::size_t maxBytes = 0;  // 0: no bound
  bool overLimit = false;
  long retryAfter = -1;
  // A POST's body and headers; libcurl reads them while the transfer runs.
  std::string upload;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {
// Gathers the body as libcurl hands it over in pieces. With a bound of 1000 and 900 bytes held, a
// piece of 200 would make 1100 and is refused whole; a piece of 100 lands exactly on the bound and
// is kept.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlWebClient::Transfer*>(user);
  const std::size_t bytes = size * count;
  if (t->maxBytes != 0 && t->body.size() + bytes > t->maxBytes) {
    // libcurl reports the stop as a plain write error; the flag tells Poll the real cause.
    t->overLimit = true;
    return 0;  // a short write ends the transfer
  }
  t->body.append(data, bytes);
  return bytes;
}

// Reads a Retry-After header given as a delay in seconds; a date, or a
// value past a day, is not taken.
std::size_t Header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlWebClient::Transfer*>(user);
  const std::size_t bytes = size * count;
  // libcurl does not null-terminate header data, so it is read by length.
  std::string_view line(data, bytes);
  // Each answer of a redirect chain starts with its status line; only the
  // last answer's header counts.
  if (line.starts_with("HTTP/"))
    t->retryAfter = -1;
  constexpr std::string_view kName = "retry-after:";
  if (line.size() > kName.size()) {
    // Header names are case-insensitive, so the name is lowered before it is compared.
    std::string name(line.substr(0, kName.size()));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == kName) {
      std::string_view value = line.substr(kName.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n' ||
                                value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
      long seconds = 0;
      // The whole value must be a number: "120" gives 120, "120s" leaves `end` short of the
      // value's end, and a date fails at its first letter. The last two leave `retryAfter`
      // unchanged.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (ec == std::errc() && end == value.data() + value.size() && !value.empty() &&
          seconds >= 0 && seconds <= 86400)
        t->retryAfter = seconds;
    }
  }
  // The line is reported as consumed even when its value was not taken; a smaller count would make
  // libcurl fail the transfer.
  return bytes;
}

// Runs libcurl's global setup once per process, however many clients are made.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

CurlWebClient::CurlWebClient(std::string caFile) : caFile_(std::move(caFile)) {
  GlobalInit();
  multi_ = curl_multi_init();
}

// The easy handle must already be out of the multi handle. The header list is freed after the easy
// handle that refers to it; for a GET the list is null, which libcurl accepts.
void CurlWebClient::Release(Transfer& t) {
  curl_easy_cleanup(t.easy);
  t.easy = nullptr;
  curl_slist_free_all(t.headers);
  t.headers = nullptr;
}

// Completes what is still running with an error, so its completion hook still runs. Each easy
// handle leaves the multi handle before its own cleanup, and the multi handle goes last.
CurlWebClient::~CurlWebClient() {
  for (auto& t : transfers_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    Release(*t);
    if (!t->request->isDone())
      t->request->Complete(0, "", "request abandoned at exit");
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<WebRequest> CurlWebClient::Get(const std::string& url) {
  return GetBounded(url, 0);
}

std::shared_ptr<WebRequest> CurlWebClient::GetBounded(const std::string& url,
                                                      std::size_t maxBytes) {
  return Start(url, maxBytes, nullptr, {});
}

std::shared_ptr<WebRequest> CurlWebClient::Post(const std::string& url, std::string body,
                                                const std::string& contentType) {
  return Start(url, 0, &body, contentType);
}

std::shared_ptr<WebRequest> CurlWebClient::PostBounded(const std::string& url, std::string body,
                                                       const std::string& contentType,
                                                       std::size_t maxBytes) {
  return Start(url, maxBytes, &body, contentType);
}

// A request refused here comes back already completed and never enters `transfers_`, so Poll does
// not see it. The body is moved out of `*post`.
std::shared_ptr<WebRequest> CurlWebClient::Start(const std::string& url, std::size_t maxBytes,
                                                 std::string* post,
                                                 const std::string& contentType) {
  auto request = std::make_shared<WebRequest>(url);
  // A line break would let the caller's value add headers of its own.
  if (post && contentType.find_first_of("\r\n") != std::string::npos) {
    request->Complete(0, "", "content type with a line break; not sent");
    return request;
  }
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->maxBytes = maxBytes;
  t->easy = curl_easy_init();
  if (!t->easy) {
    request->Complete(0, "", "cannot create a web request");
    return request;
  }
  curl_easy_setopt(t->easy, CURLOPT_URL, url.c_str());
  if (post) {
    t->upload = std::move(*post);
    // Sized, so a body with zero bytes in it goes whole.
    curl_easy_setopt(t->easy, CURLOPT_POST, 1L);
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(t->upload.size()));
    // libcurl keeps this pointer without copying the bytes, so the body had to move into the
    // transfer first.
    curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, t->upload.data());
    const std::string type = "Content-Type: " + contentType;
    t->headers = curl_slist_append(t->headers, type.c_str());
    // No "Expect: 100-continue" round trip before the body.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);
  } else {
    curl_easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
  }
  // Up to five redirects are followed; a sixth fails the transfer. The second protocol list limits
  // where a redirect may lead.
  curl_easy_setopt(t->easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(t->easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(t->easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(t->easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // The first option checks the certificate's chain, the second that the certificate names the
  // host asked for.
  curl_easy_setopt(t->easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(t->easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) {
    curl_easy_setopt(t->easy, CURLOPT_CAINFO, caFile_.c_str());
  }
  // 15 seconds to connect, and 120 for the whole transfer, connecting included.
  curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(t->easy, CURLOPT_TIMEOUT, 120L);
  // Keeps libcurl from using signals for timeouts, which does not mix with threads.
  curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(t->easy, CURLOPT_USERAGENT, "eggfall/" EGGFALL_VERSION);
  curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(t->easy, CURLOPT_HEADERFUNCTION, &Header);
  curl_easy_setopt(t->easy, CURLOPT_HEADERDATA, t.get());
  // A declared size over the bound is refused before any byte arrives.
  if (maxBytes != 0)
    curl_easy_setopt(t->easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(t->easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
  // Poll finds its way from a finished easy handle back to the transfer through this pointer.
  curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
  curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy);
  transfers_.push_back(std::move(t));
  performDue_ = true;
  return request;
}

void CurlWebClient::Poll() {
  if (transfers_.empty())
    return;
  CURLM* multi = static_cast<CURLM*>(multi_);
  // Transfers that wait on a silent server cost one poll of their sockets a
  // frame; libcurl's state machines run only when a socket is ready, a
  // timeout of theirs is due, or a transfer was just added.
  if (!performDue_) {
    long timeoutMs = -1;
    curl_multi_timeout(multi, &timeoutMs);
    int ready = 0;
    // A timeout of 0 means libcurl has work due now; -1 means it has no timer set. The wait is
    // given 0 ms, so it only looks at the sockets and returns.
    if (timeoutMs != 0 && curl_multi_wait(multi, nullptr, 0, 0, &ready) == CURLM_OK && ready == 0)
      return;
  }
  // Cleared before any completion hook runs, so a request started from a hook sets it again for
  // the next Poll.
  performDue_ = false;
  int running = 0;
  curl_multi_perform(multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
    if (msg->msg != CURLMSG_DONE)
      continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    long code = 0;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
    std::string error;
    // Tested before the general failure, because a transfer stopped for its size also ends with a
    // failed result.
    if (t->overLimit || msg->data.result == CURLE_FILESIZE_EXCEEDED) {
      error = "answer larger than " + std::to_string(t->maxBytes) + " bytes; refused";
      t->body.clear();
    } else if (msg->data.result != CURLE_OK) {
      // The buffer is empty when libcurl had no detailed text; the general text for the result
      // code is used then. Any part of the body that arrived is still delivered beside the error.
      error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(msg->data.result);
    }
    // Set before Complete, whose hook may read it.
    t->request->SetRetryAfter(t->retryAfter);
    t->request->Complete(code, std::move(t->body), std::move(error));
    // Removing the handle invalidates `msg`, so all that is needed from it is read before this.
    curl_multi_remove_handle(multi, t->easy);
    Release(*t);
  }
  std::erase_if(transfers_, [](const auto& t) { return t->easy == nullptr; });
}

// With `seconds` at zero or below the loop is skipped and everything outstanding is abandoned at
// once.
void CurlWebClient::Drain(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  CURLM* multi = static_cast<CURLM*>(multi_);
  while (!transfers_.empty() && std::chrono::steady_clock::now() < deadline) {
    Poll();
    if (transfers_.empty())
      break;
    int fds = 0;
    // Sleeps up to 20 ms, less when a socket becomes active, so the loop does not spin.
    curl_multi_poll(multi, nullptr, 0, 20, &fds);
  }
  for (auto& t : transfers_) {
    curl_multi_remove_handle(multi, t->easy);
    Release(*t);
    t->request->Complete(0, "", "request still running at quit; abandoned");
  }
  transfers_.clear();
}

int CurlWebClient::outstanding() const {
  return static_cast<int>(transfers_.size());
}

}  // namespace eggfall
