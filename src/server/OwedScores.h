#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eggfall {

class Log;

/// Scores the game server has not yet acknowledged, per player, kept in one
/// file of the data folder so that none is lost when the game stops before
/// an answer (the server down at quit, a Ctrl+C, a refusal). A score is
/// owed from the moment its upload is sent until the server answers it with
/// a success; the next start sends it again before the login takes the
/// server's score.
///
/// Every change replaces the file atomically. A file that cannot be read is
/// logged and taken as empty; it is replaced at the next change.
class OwedScores {
 public:
  struct Entry {
    std::string userId;
    std::int32_t score = 0;
  };

  /// Players remembered at most (the oldest is dropped past it), and the
  /// longest user id kept.
  static constexpr std::size_t kMaxEntries = 16;
  static constexpr std::size_t kMaxUserIdBytes = 256;
  static constexpr std::size_t kMaxFileBytes = 64 * 1024;

  /// The file's name inside the data folder.
  static constexpr const char* kFileName = "owed_scores.json";

  OwedScores() = default;
  /// Reads `path` (a missing file is an empty list).
  OwedScores(std::string path, Log* log);

  /// `score` is owed for `userId` (kept when higher than what is owed).
  void Owe(const std::string& userId, std::int32_t score);
  /// The server acknowledged `score` for `userId`: what it covers is paid.
  void Settle(const std::string& userId, std::int32_t score);
  /// The score owed for `userId`, if any.
  std::optional<std::int32_t> Find(const std::string& userId) const;

  const std::vector<Entry>& entries() const { return entries_; }
  const std::string& path() const { return path_; }

 private:
  void Write();

  std::string path_;
  Log* log_ = nullptr;
  std::vector<Entry> entries_;
};

}  // namespace eggfall
