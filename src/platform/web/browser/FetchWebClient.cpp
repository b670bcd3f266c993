/*
 * Runs web requests through emscripten's fetch. Start hands a Transfer to the browser, whose
 * callbacks only record the outcome in it; the next Poll completes the request and erases the
 * Transfer. Completion hooks of started transfers therefore run inside Poll and not inside a
 * browser callback.
 */
#include "platform/web/browser/FetchWebClient.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

namespace eggfall {

namespace {
// The longest a transfer may take, as the desktop's client allows.
constexpr unsigned kTimeoutMs = 60000;
}  // namespace

// Stays at one heap address until Poll erases it, because the fetch carries a raw pointer to it as
// `userData`. `fetch` is set back to null once the transfer has ended.
struct FetchWebClient::Transfer {
  std::shared_ptr<WebRequest> request;
  emscripten_fetch_t* fetch = nullptr;
  std::size_t maxBytes = 0;  // 0: no bound
  // What the browser answered; kept until the next Poll completes it.
  bool ended = false;
  // Set only when OnProgress cuts the transfer off; Poll then reports status 0.
  bool overLimit = false;
  long status = 0;
  std::string body;
  std::string error;
  // A POST's body and its header pairs; the browser reads them at the start.
  std::string upload;
  std::string contentType;
};

namespace {
FetchWebClient::Transfer& Of(emscripten_fetch_t* fetch) {
  return *static_cast<FetchWebClient::Transfer*>(fetch->userData);
}

// Records the outcome of a fetch that ran to its end. A status of 0 means no HTTP answer came; a
// status such as 404 is an answer, so its body is kept and `error` stays empty.
void End(emscripten_fetch_t* fetch, bool transportOk) {
  FetchWebClient::Transfer& t = Of(fetch);
  t.ended = true;
  t.status = fetch->status;
  if (t.overLimit) {
    t.error = "answer larger than " + std::to_string(t.maxBytes) + " bytes";
  } else if (!transportOk && fetch->status == 0) {
    t.error = "the request did not reach the server";
  } else if (fetch->data && fetch->numBytes > 0) {
    // Checks the final size as well, whatever the progress reports showed.
    if (t.maxBytes && fetch->numBytes > t.maxBytes)
      t.error = "answer larger than " + std::to_string(t.maxBytes) + " bytes";
    else
      t.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
  }
  // Closing frees the fetch and its data, so the body is copied out before this.
  t.fetch = nullptr;
  emscripten_fetch_close(fetch);
}

void OnSuccess(emscripten_fetch_t* fetch) {
  End(fetch, true);
}
// Also called for HTTP error statuses, so a nonzero status is passed on as a transport that
// worked.
void OnError(emscripten_fetch_t* fetch) {
  End(fetch, fetch->status != 0);
}
void OnProgress(emscripten_fetch_t* fetch) {
  FetchWebClient::Transfer& t = Of(fetch);
  // `totalBytes` is the declared size, or 0 when unknown; the sum is what has arrived. With a
  // bound of 1000, a declared 5000 stops the transfer at the first report, even if only 200 bytes
  // are in.
  const unsigned long long seen = std::max(fetch->totalBytes, fetch->dataOffset + fetch->numBytes);
  if (t.maxBytes && seen > t.maxBytes && !t.overLimit) {
    // Cut off: the rest is not wanted. Closing aborts the transfer; the
    // request completes at the next poll.
    t.overLimit = true;
    t.ended = true;
    t.error = "answer larger than " + std::to_string(t.maxBytes) + " bytes";
    t.fetch = nullptr;
    emscripten_fetch_close(fetch);
  }
}
}  // namespace

FetchWebClient::FetchWebClient() = default;

FetchWebClient::~FetchWebClient() {
  for (auto& t : transfers_)
    if (t->fetch)
      emscripten_fetch_close(t->fetch);
}

// A request refused here comes back already completed and is not added to `transfers_`, so Poll
// does not see it.
std::shared_ptr<WebRequest> FetchWebClient::Start(const std::string& url, std::size_t maxBytes,
                                                  std::string* post,
                                                  const std::string& contentType) {
  auto request = std::make_shared<WebRequest>(url);
  if (post && contentType.find_first_of("\r\n") != std::string::npos) {
    request->Complete(0, {}, "content type with a line break refused");
    return request;
  }
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->maxBytes = maxBytes;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, post ? "POST" : "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = kTimeoutMs;
  attr.onsuccess = OnSuccess;
  attr.onerror = OnError;
  attr.onprogress = OnProgress;
  attr.userData = t.get();
  // Names and values alternate, and a null ends the list. The middle slot is filled for a POST; a
  // GET does not pass the list at all.
  const char* headers[] = {"Content-Type", nullptr, nullptr};
  if (post) {
    t->upload = std::move(*post);
    t->contentType = contentType;
    headers[1] = t->contentType.c_str();
    attr.requestHeaders = headers;
    // The fetch is given a pointer, not a copy, so the body lives in the transfer.
    attr.requestData = t->upload.data();
    attr.requestDataSize = t->upload.size();
  }
  t->fetch = emscripten_fetch(&attr, url.c_str());
  if (!t->fetch) {
    request->Complete(0, {}, "the browser refused the request");
    return request;
  }
  transfers_.push_back(std::move(t));
  return request;
}

std::shared_ptr<WebRequest> FetchWebClient::Get(const std::string& url) {
  return Start(url, 0, nullptr, {});
}

std::shared_ptr<WebRequest> FetchWebClient::GetBounded(const std::string& url,
                                                       std::size_t maxBytes) {
  return Start(url, maxBytes, nullptr, {});
}

std::shared_ptr<WebRequest> FetchWebClient::Post(const std::string& url, std::string body,
                                                 const std::string& contentType) {
  return Start(url, 0, &body, contentType);
}

std::shared_ptr<WebRequest> FetchWebClient::PostBounded(const std::string& url, std::string body,
                                                        const std::string& contentType,
                                                        std::size_t maxBytes) {
  return Start(url, maxBytes, &body, contentType);
}

// Completes and erases the transfers that have ended, leaving the others in place. A request gets
// either a body or an error, not both.
void FetchWebClient::Poll() {
  std::erase_if(transfers_, [](const std::unique_ptr<Transfer>& t) {
    if (!t->ended)
      return false;
    if (t->error.empty())
      t->request->Complete(t->status, std::move(t->body), {});
    else
      t->request->Complete(t->overLimit ? 0 : t->status, {}, std::move(t->error));
    return true;
  });
}

// Completes what has already ended and returns at once, whatever time was asked for. Transfers
// still running stay in `transfers_` and need a later Poll.
void FetchWebClient::Drain(double) {
  Poll();
}

// Counts transfers that have ended but still wait for Poll, too.
int FetchWebClient::outstanding() const {
  return static_cast<int>(transfers_.size());
}

}  // namespace eggfall
