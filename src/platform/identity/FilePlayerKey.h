#pragma once

#include <memory>
#include <string>

#include "platform/identity/PlayerKey.h"

namespace eggfall {

class Log;

/// A PlayerKey kept in one file of the data folder, through OpenSSL: the
/// private key's 32-byte seed as hex on one line, the file readable and
/// writable by the user alone (0600; a looser one is tightened, and the log
/// says so). A missing file is made with a new key. A file that does not
/// read as a key is kept aside as "<file>.damaged-<time>" and a new key is
/// made in its place; the log says so, because the server then refuses the
/// new key for any id the old one registered until its operator resets it.
class FilePlayerKey final : public PlayerKey {
 public:
  /// Loads or makes the key at `path`; null when there is none to be had
  /// (no random bytes, the folder not writable; the log says why). The game
  /// then signs nothing and plays as a game that speaks only the protocol.
  static std::unique_ptr<FilePlayerKey> Open(const std::string& path, Log& log);

  ~FilePlayerKey() override;
  FilePlayerKey(const FilePlayerKey&) = delete;
  FilePlayerKey& operator=(const FilePlayerKey&) = delete;

  const std::string& publicKeyHex() const override { return publicHex_; }
  std::string SignHex(std::string_view message) const override;

 private:
  struct Pkey;
  explicit FilePlayerKey(std::unique_ptr<Pkey> key, std::string publicHex);

  std::unique_ptr<Pkey> key_;
  std::string publicHex_;
};

}  // namespace eggfall
