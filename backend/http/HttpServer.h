#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AccessLog.h"

namespace eggfall::backend {

// What one connection may send and how long it may take. Everything a client
// controls is bounded; past a bound the client gets a clear status and, where
// the stream can no longer be trusted, the connection is closed.
struct HttpLimits {
  std::size_t headerBytes = 16 * 1024;  // request line and headers: past it 431
  std::size_t headerFields = 64;        // past it 431
  std::size_t targetBytes = 8 * 1024;   // past it 414
  std::size_t bodyBytes = 4096;         // past it 413
  // The one kind of request that may be POSTed (a run's record): whether a
  // target (path and raw query) is one, and how large its body may be (past
  // it 413). Every other POST gets 405.
  std::function<bool(std::string_view target)> postTarget;
  std::size_t postBodyBytes = 64 * 1024;
  std::chrono::milliseconds headerTimeout{10'000};  // a whole request must arrive: past it 408
  std::chrono::milliseconds idleTimeout{60'000};    // a quiet keep-alive connection is closed
  std::chrono::milliseconds writeTimeout{10'000};   // a client that does not read is dropped
  std::size_t maxConnections = 16384;               // past it 503 and close
  std::size_t ioThreads = 0;                        // threads that move bytes; 0: one per CPU
  std::size_t workerThreads = 64;                   // threads that run handlers (storage)
  std::size_t workerQueue = 4096;                   // queued handlers: past it 503
  int listenBacklog = 4096;
};

struct HttpRequest {
  std::string method;  // GET or HEAD, or POST for a `postTarget`; nothing else reaches the handler
  std::string target;  // as sent: path and query
  std::string path;    // percent-decoded path, without the query
  std::string query;   // the raw query, without "?"
  std::string remote;  // the peer's address
  std::vector<std::pair<std::string, std::string>> headers;  // names lower case
  std::string body;                                          // a POST's; empty otherwise

  // The first value of header `name` (lower case), or empty.
  std::string_view Header(std::string_view name) const;
};

struct HttpAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // For the access-log line.
  std::string action;
  std::string error;
  // Who sent the request when a trusted front named them (the access log's
  // "remote"; the front's own address goes in "via"); empty: the peer.
  std::string client;
};

// Whether an Accept-Encoding value admits gzip ("gzip;q=0" does not).
bool AcceptsGzip(std::string_view value);

// `text` without the blanks (spaces, tabs) around it, as header values are
// read.
std::string_view TrimBlanks(std::string_view text);

// A JSON error answer {"error": message}.
HttpAnswer ErrorAnswer(int status, const std::string& message);

// An event-driven HTTP/1.1 server on Boost.Beast: one thread per CPU moves
// the bytes of every connection, each connection staying on one thread; the handler runs on a
// bounded pool of worker threads, so a slow or idle client costs a socket and a few kilobytes,
// never a thread. Requests of one connection are answered in the order they came, pipelined or not.
// The server adds Date, Content-Length, keep-alive, HEAD, gzip (answers over 1 KB to clients that
// accept it) and 405 for other methods; every refusal carries a JSON body.
class HttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpRequest&)>;
  // Whether the handler answers a request without waiting (no storage call
  // that can block); such requests are handled on the thread that read them.
  using Quick = std::function<bool(const HttpRequest&)>;
  // Requests whose answer waits on something that calls back (a score
  // upload's group commit) rather than on a thread: `later` is offered the
  // request on the thread that read it and returns true when it takes it,
  // and then calls the reply exactly once, from any thread; the answer is
  // written on the connection's own loop. False leaves the request to the
  // handler and the reply uncalled.
  using Reply = std::function<void(HttpAnswer)>;
  using Later = std::function<bool(const HttpRequest&, const Reply&)>;

  HttpServer(HttpLimits limits, Handler handler, AccessLog& log, Quick quick = {},
             Later later = {});
  ~HttpServer();

  // Binds and listens; the bound port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false when serving failed.
  bool Serve();
  void Stop();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eggfall::backend
