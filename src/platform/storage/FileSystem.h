#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eggfall {

/// The folders and files the game keeps on the device. Every operation
/// returns at once with its outcome; none throws. Operations that can fail
/// return the reason as text (empty optional = success), ready for the log.
class FileSystem {
 public:
  /// `folder` + the platform's path separator + `name`.
  static std::string Join(std::string_view folder, std::string_view name);

  static bool DirectoryExists(const std::string& path);
  static bool FileExists(const std::string& path);

  /// Creates the folder and any missing parents; an existing folder is fine.
  static std::optional<std::string> CreateDirectory(const std::string& path);

  /// Reads the whole file into `out`. Files larger than `maxBytes` are
  /// refused rather than read, so a damaged or hostile file cannot exhaust
  /// memory.
  static std::optional<std::string> ReadFile(const std::string& path, std::string& out,
                                             std::size_t maxBytes = kMaxReadBytes);

  /// Replaces the file's content so that, whatever happens meanwhile (the
  /// process killed, the power lost, the disk full), the file afterwards
  /// holds either its old content or all of `bytes`, never a mix or nothing.
  /// The bytes go to a temporary file in the same folder, reach the disk,
  /// and the temporary file is renamed over `path`; the folder is then
  /// flushed too so the rename itself survives a power loss. On failure the
  /// old file is untouched and the temporary file removed.
  static std::optional<std::string> WriteFileAtomic(const std::string& path,
                                                    std::string_view bytes);

  /// The most `ReadFile` reads unless told otherwise.
  static constexpr std::size_t kMaxReadBytes = 16u << 20;

  /// Keeps a copy of the file beside it, named
  /// `<path>.<label>-<UTC date and time>` (for example
  /// "gamedata.txt.unreadable-20261223T170512.345Z"), and then removes the oldest
  /// such copies so that at most `keepNewest` remain. `keptAt` receives the
  /// copy's path. The file itself is left as it is.
  static std::optional<std::string> KeepCopyBeside(const std::string& path, std::string_view label,
                                                   int keepNewest, std::string& keptAt);

  /// The temporary file `WriteFileAtomic` writes before the rename.
  static std::string TemporaryPathFor(const std::string& path);

  /// Called on the writing thread after a file was replaced or a copy kept,
  /// with its path: a data folder that is a copy of the real store (the
  /// browser's) writes itself back then. Null for none.
  static void OnChange(std::function<void(const std::string&)> hook);

 private:
  static void Changed(const std::string& path);
};

}  // namespace eggfall
