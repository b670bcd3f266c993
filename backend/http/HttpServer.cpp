#include "HttpServer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <ctime>
#include <optional>
#include <thread>

#include <sched.h>

#include "WorkerPool.h"

namespace eggfall::backend {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr std::size_t kGzipOver = 1024;
// Connections past the cap that are being told so; past this many they are
// closed without a word.
constexpr std::size_t kMaxRefusing = 1024;
// How long a closing connection keeps reading what the client still sends, so
// that closing on unread bytes does not reset the answer out of its hands.
constexpr std::chrono::milliseconds kLingerTime{2000};
// How long a stopping server waits for the requests it is handling.
constexpr std::chrono::milliseconds kDrainTime{5000};
// Past this, a connection's answer buffer is freed once written.
constexpr std::size_t kKeptAnswerBytes = 16 * 1024;

// "Wed, 23 Dec 2026 17:05:00 GMT", made once a second per thread.
const std::string& HttpDate() {
  thread_local std::time_t madeFor = 0;
  thread_local std::string text;
  std::time_t now = std::time(nullptr);
  if (now != madeFor) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    text = buffer;
    madeFor = now;
  }
  return text;
}

void AppendNumber(std::string& out, std::size_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendField(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out += ": ";
  out.append(value);
  out += "\r\n";
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool Compressible(std::string_view contentType) {
  return contentType.starts_with("application/json") || contentType.starts_with("text/");
}

std::optional<std::string> Gzip(std::string_view input) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return std::nullopt;
  }
  std::string output(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  int result = deflate(&stream, Z_FINISH);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    return std::nullopt;
  }
  return output;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// %XX decoding of a path ("+" stays "+" in a path); nullopt when malformed.
std::optional<std::string> DecodePath(std::string_view path) {
  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    int high = i + 1 < path.size() ? HexValue(path[i + 1]) : -1;
    int low = i + 2 < path.size() ? HexValue(path[i + 2]) : -1;
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

}  // namespace

bool AcceptsGzip(std::string_view value) {
  while (!value.empty()) {
    std::size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    std::size_t semicolon = item.find(';');
    std::string_view coding = TrimBlanks(item.substr(0, semicolon));
    if (!EqualsIgnoringCase(coding, "gzip") && coding != "*") {
      continue;
    }
    if (semicolon == std::string_view::npos) {
      return true;
    }
    std::string_view parameter = TrimBlanks(item.substr(semicolon + 1));
    if (!parameter.starts_with("q=") && !parameter.starts_with("Q=")) {
      return true;
    }
    std::string_view q = parameter.substr(2);
    return q.find_first_of("123456789") != std::string_view::npos;
  }
  return false;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) {
      return value;
    }
  }
  return {};
}

HttpAnswer ErrorAnswer(int status, const std::string& message) {
  HttpAnswer answer;
  answer.status = status;
  answer.contentType = "application/json; charset=utf-8";
  answer.body = Json{{"error", message}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  answer.error = message;
  return answer;
}

class HttpServer::Impl {
 public:
  Impl(HttpLimits limits, Handler handler, Quick quick, Later later, AccessLog& log)
      : limits_(limits),
        handler_(std::move(handler)),
        quick_(std::move(quick)),
        later_(std::move(later)),
        log_(log),
        contexts_(MakeContexts(IoThreadCount(limits.ioThreads))),
        acceptor_(*contexts_.front()),
        acceptRetry_(*contexts_.front()),
        drainTimer_(*contexts_.front()),
        pool_(std::max<std::size_t>(limits.workerThreads, 1), limits.workerQueue) {}

  int Bind(const std::string& host, int port);
  bool Serve();
  void Stop();

  HttpAnswer Run(const HttpRequest& request) {
    try {
      return handler_(request);
    } catch (const std::exception& error) {
      log_.Event("error", "internal_failure", {{"what", error.what()}});
      return ErrorAnswer(500, "internal failure");
    }
  }

  const HttpLimits limits_;
  const Handler handler_;
  Quick quick_;
  Later later_;
  AccessLog& log_;
  // Requests taken by `later_` and not yet replied to: their replies reach
  // the loops, so the loops are not stopped nor destroyed before them.
  std::atomic<std::size_t> waitingLater_{0};
  std::atomic<std::size_t> connections_{0};
  std::atomic<std::size_t> refusing_{0};
  // One event loop per I/O thread, each run by that thread alone: a
  // connection lives on one loop for its whole life, so its handlers never
  // need a strand, and a ready socket never wakes another thread to run
  // its handler.
  std::vector<std::unique_ptr<asio::io_context>> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning_;
  // The acceptor, its retry timer, the drain and the stop's close live on
  // the first loop, whose one thread keeps them from running at once.
  tcp::acceptor acceptor_;
  asio::steady_timer acceptRetry_;
  asio::steady_timer drainTimer_;
  std::size_t nextContext_ = 0;
  // Declared last, so it stops first: its work holds connections of the loops.
  WorkerPool pool_;

 private:
  // `wanted` threads, or 0: one per CPU this process may run on.
  static std::size_t IoThreadCount(std::size_t wanted) {
    if (wanted > 0) {
      return wanted;
    }
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) {
      return static_cast<std::size_t>(CPU_COUNT(&cpus));
    }
    return std::max(1u, std::thread::hardware_concurrency());
  }

  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(std::size_t count) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (std::size_t i = 0; i < count; ++i) {
      contexts.push_back(std::make_unique<asio::io_context>(1));
    }
    return contexts;
  }

  void Accept();
  void DrainThenStop(Clock::time_point deadline);
  void StopLoops();
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // `refuse`: the server is full; this connection only hears 503 and closes.
  Connection(HttpServer::Impl& server, tcp::socket socket, bool refuse)
      : server_(server),
        limits_(server.limits_),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        waitStep_(std::min({limits_.headerTimeout, limits_.idleTimeout, limits_.writeTimeout})),
        buffer_(limits_.headerBytes + std::max(limits_.bodyBytes, limits_.postBodyBytes) + 4096),
        refusing_(refuse) {
    beast::error_code ignored;
    auto endpoint = socket_.remote_endpoint(ignored);
    if (!ignored) {
      remote_ = endpoint.address().to_string();
    }
  }

  ~Connection() { (refusing_ ? server_.refusing_ : server_.connections_)--; }

  void Start() {
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
      if (self->refusing_) {
        self->keepAlive_ = false;
        HttpAnswer answer = ErrorAnswer(503, "too many connections");
        answer.headers.emplace_back("Retry-After", "5");
        self->Send(std::move(answer));
      } else {
        self->ReadRequest();
      }
    });
  }

 private:
  enum class Phase { Idle, Reading, Handling, Writing, Closing };

  // The phase's time limit. The timer has one wait at a time and it never
  // ends later than the deadline; since each wait reaches at most the
  // shortest limit ahead, a new phase's deadline is never before it, so
  // moving the deadline (several times a request) is no timer operation.
  void ArmTimer(std::chrono::milliseconds after) {
    Clock::time_point now = Clock::now();
    deadline_ = now + after;
    if (!waiting_ || deadline_ < waitingUntil_) {
      Wait(now);
    }
  }

  void DisarmTimer() { deadline_ = Clock::time_point::max(); }

  void Wait(Clock::time_point now) {
    std::uint64_t generation = ++timerGeneration_;
    waiting_ = true;
    waitingUntil_ = std::min(deadline_, now + waitStep_);
    timer_.expires_at(waitingUntil_);
    timer_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
      if (generation != self->timerGeneration_) {
        return;  // a nearer wait replaced this one, or the connection closed
      }
      self->waiting_ = false;
      if (ec || self->deadline_ == Clock::time_point::max()) {
        return;
      }
      Clock::time_point now = Clock::now();
      if (now >= self->deadline_) {
        self->OnTimeout();
      } else {
        self->Wait(now);
      }
    });
  }

  void OnTimeout() {
    switch (phase_) {
      case Phase::Reading:
        // The read's handler answers 408 once the cancelled read returns.
        DisarmTimer();
        timedOut_ = true;
        socket_.cancel();
        return;
      case Phase::Idle:
      case Phase::Writing:
      case Phase::Closing:
        Close();
        return;
      case Phase::Handling:
        return;
    }
  }

  void Close() {
    DisarmTimer();
    ++timerGeneration_;
    waiting_ = false;
    timer_.cancel();
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    phase_ = Phase::Closing;
  }

  // Waits for the next request of a keep-alive connection: a quiet one gets
  // the idle timeout, and the request timeout starts with its first byte.
  void WaitForRequest() {
    if (buffer_.size() > 0) {
      ReadRequest();
      return;
    }
    phase_ = Phase::Idle;
    ArmTimer(limits_.idleTimeout);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
      if (ec || self->phase_ != Phase::Idle) {
        self->Close();
        return;
      }
      self->ReadRequest();
    });
  }

  void ReadRequest() {
    phase_ = Phase::Reading;
    timedOut_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.headerBytes));
    // The larger bound until the header tells which applies (the parser
    // weighs a Content-Length against it as soon as the header ends).
    parser_->body_limit(std::max(limits_.bodyBytes, limits_.postBodyBytes));
    started_ = Clock::now();
    ArmTimer(limits_.headerTimeout);
    http::async_read_header(
        socket_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  // Whether this request is a POST the server takes (with its larger body).
  bool IsPostTarget() const {
    const auto& header = parser_->get();
    return header.method() == http::verb::post && limits_.postTarget &&
           limits_.postTarget(std::string_view(header.target().data(), header.target().size()));
  }

  // The body bound depends on what the header asks for: only a POST target
  // may send more than a few bytes.
  void OnHeader(beast::error_code ec) {
    if (ec || timedOut_ || parser_->is_done()) {
      OnRead(ec);
      return;
    }
    bool post = IsPostTarget();
    std::size_t bound = post ? limits_.postBodyBytes : limits_.bodyBytes;
    auto length = parser_->content_length();
    if (length && *length > bound) {
      OnRead(http::error::body_limit);
      return;
    }
    parser_->body_limit(bound);
    if (!post) {
      ReadBody();
      return;
    }
    // A client that asks first (curl does past 1 KB) is told to go on.
    auto expect = parser_->get()[http::field::expect];
    if (beast::iequals(expect, "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(socket_, asio::buffer(kContinue),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                          if (ec) {
                            self->OnRead(ec);
                          } else {
                            self->ReadBody();
                          }
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(
        socket_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void Refuse(int status, const std::string& message) {
    keepAlive_ = false;
    Send(ErrorAnswer(status, message));
  }

  using Message = http::request<http::string_body>;

  // A request has been read, or reading it ended: what went wrong is
  // answered, the request is checked against the bounds and built, then
  // handed to whoever answers it.
  void OnRead(beast::error_code ec) {
    DisarmTimer();
    NoteRequestLine();
    if (EndedWithoutRequest(ec)) {
      return;
    }
    const Message& message = parser_->get();
    if (!WithinBounds(message)) {
      return;
    }
    keepAlive_ = message.keep_alive();
    head_ = message.method() == http::verb::head;
    auto acceptEncoding = message[http::field::accept_encoding];
    gzip_ = AcceptsGzip(std::string_view(acceptEncoding.data(), acceptEncoding.size()));
    bool post = IsPostTarget();
    if (message.method() != http::verb::get && !head_ && !post) {
      HttpAnswer answer = ErrorAnswer(405, "method not allowed");
      answer.headers.emplace_back("Allow", "GET, HEAD");
      Send(std::move(answer));
      return;
    }
    std::optional<HttpRequest> request = BuildRequest(message, post);
    if (!request) {
      Refuse(400, "malformed request target");
      return;
    }
    parser_.reset();
    phase_ = Phase::Handling;
    Dispatch(std::move(*request));
  }

  // The method and target, for the access log, as far as they were read.
  void NoteRequestLine() {
    if (parser_->is_header_done()) {
      const auto& header = parser_->get();
      method_ = std::string(header.method_string());
      target_ = std::string(header.target());
    } else {
      method_.clear();
      target_.clear();
    }
  }

  // A read that timed out, overran a bound, failed or met the end of the
  // connection: refused or closed here, true. False for a whole request.
  bool EndedWithoutRequest(beast::error_code ec) {
    if (timedOut_) {
      if (parser_->got_some() || buffer_.size() > 0) {
        Refuse(408, "request took too long");
      } else {
        Close();
      }
      return true;
    }
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      Refuse(431, "request headers too large");
      return true;
    }
    if (ec == http::error::body_limit) {
      Refuse(413, "request body too large");
      return true;
    }
    if (ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
        ec == asio::error::bad_descriptor) {
      Close();
      return true;
    }
    if (ec) {
      if (parser_->got_some()) {
        Refuse(400, "malformed request");
      } else {
        Close();
      }
      return true;
    }
    return false;
  }

  // The bounds the parser does not keep itself: header count, target length.
  bool WithinBounds(const Message& message) {
    std::size_t fields = std::distance(message.begin(), message.end());
    if (fields > limits_.headerFields) {
      Refuse(431, "too many request headers");
      return false;
    }
    if (target_.size() > limits_.targetBytes) {
      Refuse(414, "request target too long");
      return false;
    }
    return true;
  }

  // The request as the handler sees it: the path decoded, header names in
  // lower case, the body of a POST; nullopt for a target whose path is not
  // one.
  std::optional<HttpRequest> BuildRequest(const Message& message, bool post) {
    HttpRequest request;
    request.method = method_;
    request.target = target_;
    request.remote = remote_;
    std::size_t mark = target_.find('?');
    std::string_view rawPath = std::string_view(target_).substr(0, mark);
    if (mark != std::string::npos) {
      request.query = target_.substr(mark + 1);
    }
    auto path = DecodePath(rawPath);
    if (!path || path->empty() || path->front() != '/') {
      return std::nullopt;
    }
    request.path = std::move(*path);
    request.headers.reserve(std::distance(message.begin(), message.end()));
    for (const auto& field : message) {
      std::string name(field.name_string());
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      request.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    if (post) {
      request.body = parser_->release().body();
    }
    return request;
  }

  // Work that never waits is done on this thread: two hand-offs between
  // threads cost more than it does. Work that calls back is offered to
  // `later_`; the rest queues for the workers, or is told the server is busy.
  void Dispatch(HttpRequest request) {
    if (server_.quick_ && server_.quick_(request)) {
      Send(server_.Run(request));
      return;
    }
    if (server_.later_ && OfferLater(request)) {
      return;
    }
    bool queued = server_.pool_.TrySubmit([self = shared_from_this(),
                                           request = std::move(request)]() mutable {
      HttpAnswer answer = self->server_.Run(request);
      asio::post(self->socket_.get_executor(),
                 [self, answer = std::move(answer)]() mutable { self->Send(std::move(answer)); });
    });
    if (!queued) {
      HttpAnswer answer = ErrorAnswer(503, "server busy");
      answer.headers.emplace_back("Retry-After", "1");
      Send(std::move(answer));
    }
  }

  // True when `later_` took the request (or failed on it, and was answered
  // for); its reply comes back to this connection's loop.
  bool OfferLater(const HttpRequest& request) {
    server_.waitingLater_.fetch_add(1);
    HttpServer::Reply reply = [self = shared_from_this()](HttpAnswer answer) mutable {
      HttpServer::Impl& server = self->server_;
      auto executor = self->socket_.get_executor();
      // The connection moves into its loop's queue; nothing here touches
      // it after the count drops.
      asio::post(executor, [self = std::move(self), answer = std::move(answer)]() mutable {
        self->Send(std::move(answer));
      });
      server.waitingLater_.fetch_sub(1);
    };
    bool taken = false;
    try {
      taken = server_.later_(request, reply);
    } catch (const std::exception& error) {
      server_.log_.Event("error", "internal_failure", {{"what", error.what()}});
      reply(ErrorAnswer(500, "internal failure"));
      return true;
    }
    if (!taken) {
      server_.waitingLater_.fetch_sub(1);
    }
    return taken;
  }

  // The status line, the headers and the body go out as one buffer in one
  // write.
  void Send(HttpAnswer answer) {
    if (!socket_.is_open()) {
      return;
    }
    // An answer sent compressed already (a precompressed file) goes as it is.
    bool encoded = std::any_of(answer.headers.begin(), answer.headers.end(), [](const auto& h) {
      return EqualsIgnoringCase(h.first, "Content-Encoding");
    });
    bool compressible = !encoded && Compressible(answer.contentType);
    bool gzipped = false;
    if (compressible && gzip_ && answer.body.size() > kGzipOver) {
      if (auto packed = Gzip(answer.body)) {
        answer.body = std::move(*packed);
        gzipped = true;
      }
    }
    // 1xx, 204 and 304 answers carry neither a body nor its length.
    bool hasBody = answer.status >= 200 && answer.status != 204 && answer.status != 304;
    out_.clear();
    out_.reserve(256 + (hasBody ? answer.body.size() : 0));
    out_ += "HTTP/1.1 ";
    AppendNumber(out_, answer.status);
    out_ += ' ';
    auto reason = http::obsolete_reason(static_cast<http::status>(answer.status));
    out_.append(reason.data(), reason.size());
    out_ += "\r\nServer: eggfall-server\r\nDate: ";
    out_ += HttpDate();
    out_ += "\r\n";
    if (!answer.contentType.empty()) {
      AppendField(out_, "Content-Type", answer.contentType);
    }
    for (const auto& [name, value] : answer.headers) {
      AppendField(out_, name, value);
    }
    if (compressible) {
      out_ += "Vary: Accept-Encoding\r\n";
    }
    if (gzipped) {
      out_ += "Content-Encoding: gzip\r\n";
    }
    if (!keepAlive_) {
      out_ += "Connection: close\r\n";
    }
    if (hasBody) {
      out_ += "Content-Length: ";
      AppendNumber(out_, answer.body.size());
      out_ += "\r\n";
    }
    out_ += "\r\n";
    if (hasBody && !head_) {
      out_ += answer.body;
    }
    Log(answer);
    phase_ = Phase::Writing;
    ArmTimer(limits_.writeTimeout);
    asio::async_write(
        socket_, asio::buffer(out_),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWritten(ec); });
  }

  void OnWritten(beast::error_code ec) {
    DisarmTimer();
    // A picture's buffer is not kept for the small answers that follow.
    if (out_.capacity() > kKeptAnswerBytes) {
      std::string().swap(out_);
    }
    if (ec) {
      Close();
      return;
    }
    if (!keepAlive_) {
      Linger();
      return;
    }
    head_ = false;
    WaitForRequest();
  }

  // Half-closes and reads until the client closes too (or a short while
  // passes), then closes.
  void Linger() {
    phase_ = Phase::Closing;
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    ArmTimer(kLingerTime);
    DrainSome();
  }

  void DrainSome() {
    socket_.async_read_some(asio::buffer(drain_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) {
                                self->Close();
                              } else {
                                self->DrainSome();
                              }
                            });
  }

  void Log(const HttpAnswer& answer) {
    if (!server_.log_.enabled()) {
      return;
    }
    const std::string& client = answer.client.empty() ? remote_ : answer.client;
    Json entry{{"remote", client}, {"status", answer.status}};
    if (!answer.client.empty() && answer.client != remote_) {
      entry["via"] = remote_;
    }
    if (!method_.empty()) {
      entry["method"] = method_;
      std::string_view path = std::string_view(target_).substr(0, target_.find('?'));
      entry["path"] = std::string(path.substr(0, 256));
      entry["us"] =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
    }
    if (!answer.action.empty()) {
      entry["action"] = answer.action;
    }
    if (!answer.error.empty()) {
      entry["error"] = answer.error;
    }
    // Refusals are counted rather than written one by one: a client sending
    // what is refused must not fill the log. (A 500 is the server's own
    // fault, written each time.)
    if (answer.status >= 400 && answer.status != 500) {
      server_.log_.Refused(client, answer.status, answer.error, std::move(entry));
      return;
    }
    server_.log_.Write(std::move(entry));
  }

  HttpServer::Impl& server_;
  const HttpLimits& limits_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::uint64_t timerGeneration_ = 0;
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::time_point waitingUntil_{};
  bool waiting_ = false;
  const std::chrono::milliseconds waitStep_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string out_;  // the answer being written
  std::array<char, 512> drain_{};
  std::string remote_;
  std::string method_;
  std::string target_;
  Clock::time_point started_{};
  Phase phase_ = Phase::Reading;
  bool refusing_ = false;
  bool timedOut_ = false;
  bool keepAlive_ = true;
  bool head_ = false;
  bool gzip_ = false;
};

}  // namespace

int HttpServer::Impl::Bind(const std::string& host, int port) {
  beast::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) {
    tcp::resolver resolver(*contexts_.front());
    auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec || results.empty()) {
      return -1;
    }
    address = results.begin()->endpoint().address();
  }
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  acceptor_.open(endpoint.protocol(), ec);
  if (ec) {
    return -1;
  }
  acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  acceptor_.bind(endpoint, ec);
  if (ec) {
    acceptor_.close();
    return -1;
  }
  acceptor_.listen(limits_.listenBacklog, ec);
  if (ec) {
    acceptor_.close();
    return -1;
  }
  return acceptor_.local_endpoint().port();
}

void HttpServer::Impl::Accept() {
  asio::io_context& home = *contexts_[nextContext_++ % contexts_.size()];
  acceptor_.async_accept(home, [this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor_.is_open()) {
      return;
    }
    if (ec) {
      // Out of descriptors or buffers: wait a moment instead of spinning.
      if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
          ec == asio::error::no_memory) {
        log_.Event("warning", "accept_failed", {{"what", ec.message()}});
        acceptRetry_.expires_after(std::chrono::milliseconds(100));
        acceptRetry_.async_wait([this](beast::error_code) { Accept(); });
        return;
      }
      Accept();
      return;
    }
    beast::error_code ignored;
    // Answers are small single writes; without this, Nagle's algorithm meets
    // the client's delayed ACK and every keep-alive answer waits ~40 ms.
    socket.set_option(tcp::no_delay(true), ignored);
    bool full = connections_.load() >= limits_.maxConnections;
    if (full && refusing_.load() >= kMaxRefusing) {
      socket.close(ignored);
    } else {
      (full ? refusing_ : connections_)++;
      std::make_shared<Connection>(*this, std::move(socket), full)->Start();
    }
    Accept();
  });
}

bool HttpServer::Impl::Serve() {
  if (!acceptor_.is_open()) {
    return false;
  }
  for (auto& context : contexts_) {
    keepRunning_.push_back(asio::make_work_guard(*context));
  }
  asio::post(*contexts_.front(), [this] { Accept(); });
  auto run = [this](asio::io_context& context) {
    for (;;) {
      try {
        context.run();
        return;
      } catch (const std::exception& error) {
        log_.Event("error", "internal_failure", {{"what", error.what()}});
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < contexts_.size(); ++i) {
    threads.emplace_back(run, std::ref(*contexts_[i]));
  }
  run(*contexts_.front());
  for (std::thread& thread : threads) {
    thread.join();
  }
  pool_.Stop();
  // Replies still on their way post to these loops; they come once their
  // commit is done.
  while (waitingLater_.load() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void HttpServer::Impl::Stop() {
  asio::post(*contexts_.front(), [this] {
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    DrainThenStop(Clock::now() + kDrainTime);
  });
}

// Requests already being handled are answered (an upload that was committed
// is acknowledged) before the loops stop; new connections are not taken.
void HttpServer::Impl::DrainThenStop(Clock::time_point deadline) {
  if ((pool_.Pending() == 0 && waitingLater_.load() == 0) || Clock::now() >= deadline) {
    // One more turn of the loops lets the last answers be written.
    drainTimer_.expires_after(std::chrono::milliseconds(50));
    drainTimer_.async_wait([this](beast::error_code) { StopLoops(); });
    return;
  }
  drainTimer_.expires_after(std::chrono::milliseconds(10));
  drainTimer_.async_wait([this, deadline](beast::error_code) { DrainThenStop(deadline); });
}

void HttpServer::Impl::StopLoops() {
  for (auto& guard : keepRunning_) {
    guard.reset();
  }
  for (auto& context : contexts_) {
    context->stop();
  }
}

HttpServer::HttpServer(HttpLimits limits, Handler handler, AccessLog& log, Quick quick, Later later)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(quick), std::move(later),
                                   log)) {}

HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port) {
  return impl_->Bind(host, port);
}

bool HttpServer::Serve() {
  return impl_->Serve();
}

void HttpServer::Stop() {
  impl_->Stop();
}

}  // namespace eggfall::backend
