/*
 * Loads the browser page into memory and answers requests for it. Load reads the folder into a
 * WebRoot of its own and hands it over only when every step has worked, so a failed load leaves
 * the caller's object as it was. Serve then only looks names up in that map, and being const it
 * copies bodies out. The content type and the caching rule are settled per file at load time.
 */
#include "WebRoot.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace eggfall::backend {

namespace {

constexpr const char* kPrefix = "/play";

// The allowed characters leave out slashes, backslashes and spaces, so an accepted name is one
// path component. A leading dot is refused as well, which keeps out hidden files.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') {
    return false;
  }
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Serve sends "nosniff", so the browser goes by this type: a script or style sheet with the wrong
// one would be refused.
std::string ContentTypeOf(const std::string& name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".png", "image/png"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".conf", "text/plain; charset=utf-8"},
  };
  for (const auto& [ending, type] : kTypes) {
    if (name.ends_with(ending)) {
      return type;
    }
  }
  return "application/octet-stream";
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path, std::size_t maxBytes,
                                     std::string& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    return "cannot read " + path.string() + ": " + ec.message();
  }
  if (size > maxBytes) {
    return path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
  }
  std::ifstream in(path, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An ifstream that could not be opened has its fail bit set without the end-of-file bit, so that
  // case ends here too.
  if (!in && !in.eof()) {
    return "cannot read " + path.string();
  }
  return std::nullopt;
}

}  // namespace

// In "eggfall.0123456789abcdef.wasm" the last dot is at 24, so the dot before the hash must be at
// 24 - 17 = 7. A last dot at 17 puts that mark at 0, which leaves no stem, and the name is
// refused.
bool IsContentHashedName(const std::string& name) {
  const std::size_t last = name.rfind('.');
  if (last == std::string::npos || last < 17) {
    return false;
  }
  const std::size_t mark = last - 17;
  if (name[mark] != '.' || mark == 0) {
    return false;
  }
  for (std::size_t i = mark + 1; i < last; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> WebRoot::Load(const std::string& folder, const std::string& sharedKey,
                                         const Limits& limits, WebRoot& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(folder) / "index.html", ec)) {
    return folder + " holds no index.html (scripts/build-web.sh makes it)";
  }
  WebRoot root;
  std::map<std::string, std::string> compressed;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // Folders, links to elsewhere and odd names are not part of the page.
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec) || !IsPlainName(name)) {
      continue;
    }
    // Twice the limit, because each file may have a gzip copy: 64 files allow 128 entries.
    if (root.files_.size() + compressed.size() >= 2 * limits.maxFiles) {
      return folder + " holds more than " + std::to_string(limits.maxFiles) + " files";
    }
    std::string bytes;
    if (auto error = ReadWhole(entry.path(), limits.maxFileBytes, bytes)) {
      return error;
    }
    root.bytes_ += bytes.size();
    if (root.bytes_ > limits.maxTotalBytes) {
      return folder + " holds more than " + std::to_string(limits.maxTotalBytes) + " bytes";
    }
    if (name.ends_with(".gz")) {
      // Copies wait here under the plain name ("a.js.gz" as "a.js"), since the listing has no set
      // order and may give the copy first. One whose plain file is absent is dropped after the
      // loop.
      compressed[name.substr(0, name.size() - 3)] = std::move(bytes);
      continue;
    }
    File& file = root.files_[name];
    file.contentType = ContentTypeOf(name);
    file.plain = std::move(bytes);
    file.immutable = IsContentHashedName(name);
  }
  if (ec) {
    return "cannot list " + folder + ": " + ec.message();
  }
  for (auto& [name, bytes] : compressed) {
    if (auto it = root.files_.find(name); it != root.files_.end()) {
      it->second.gzipped = std::move(bytes);
    }
  }
  // Made last, so it replaces any settings.conf from the folder. Its gzip copy is reset too, or
  // clients accepting gzip would get the folder's text instead of this key.
  File& settings = root.files_["settings.conf"];
  settings.contentType = ContentTypeOf("settings.conf");
  settings.plain = "server_key = " + sharedKey + "\n";
  settings.gzipped.reset();
  out = std::move(root);
  return std::nullopt;
}

std::optional<HttpAnswer> WebRoot::Serve(const HttpRequest& request) const {
  const std::string& path = request.path;
  if (path == kPrefix) {
    HttpAnswer answer;
    answer.status = 301;
    answer.headers.emplace_back("Location", "/play/");
    return answer;
  }
  const std::string prefix = std::string(kPrefix) + "/";
  if (!path.starts_with(prefix)) {
    return std::nullopt;
  }
  const std::string name = path.size() == prefix.size() ? "index.html" : path.substr(prefix.size());
  auto it = files_.find(name);
  if (it == files_.end()) {
    return ErrorAnswer(404, "no such file");
  }
  const File& file = it->second;
  HttpAnswer answer;
  answer.contentType = file.contentType;
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (name == "settings.conf") {
    answer.headers.emplace_back("Cache-Control", "no-store");
  } else if (file.immutable) {
    answer.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
  } else {
    answer.headers.emplace_back("Cache-Control", "no-cache");
  }
  if (file.gzipped && AcceptsGzip(request.Header("accept-encoding"))) {
    answer.headers.emplace_back("Content-Encoding", "gzip");
    answer.headers.emplace_back("Vary", "Accept-Encoding");
    answer.body = *file.gzipped;
  } else {
    answer.body = file.plain;
  }
  return answer;
}

}  // namespace eggfall::backend
