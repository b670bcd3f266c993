#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "HttpServer.h"

namespace eggfall::backend {

// The game's browser page, served at /play/ from the folder the browser
// build leaves (index.html and the files it loads, each with a gzip copy
// beside it). The folder is read once, at start: requests are answered from
// memory, so no request's path ever reaches the file system. Only the
// folder's own plain files are served, by exact name.
//
//   /play         redirects to /play/
//   /play/        index.html, revalidated every time (it names the rest)
//   /play/<name>  a file; one named by its content's hash
//                 ("eggfall.<16 hex digits>.wasm") may be kept for a year
//   /play/settings.conf  the settings the page's game starts with: this
//                 server's key, so the game signs its requests
//
// A file with a gzip copy goes out as the copy to a client that accepts
// gzip; the wasm program as application/wasm.
class WebRoot {
 public:
  struct Limits {
    std::size_t maxFiles = 64;
    std::size_t maxFileBytes = 64u << 20;
    std::size_t maxTotalBytes = 256u << 20;
  };

  // Reads the folder; the reason when it cannot (no index.html, a file over
  // the limits, an unreadable file).
  static std::optional<std::string> Load(const std::string& folder, const std::string& sharedKey,
                                         const Limits& limits, WebRoot& out);

  // The answer for a path under /play, or nothing for any other path.
  std::optional<HttpAnswer> Serve(const HttpRequest& request) const;

  std::size_t files() const { return files_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct File {
    std::string contentType;
    std::string plain;
    std::optional<std::string> gzipped;
    bool immutable = false;
  };
  std::map<std::string, File> files_;
  std::size_t bytes_ = 0;
};

// Whether `name` carries a content hash: "<stem>.<16 lower-case hex>.<ext>".
bool IsContentHashedName(const std::string& name);

}  // namespace eggfall::backend
