#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eggfall::backend {

// What the server needs to know of a record the moment it arrives.
struct RecordHeader {
  std::uint32_t seed = 0;
  std::string nonce;
  std::int32_t claimedScore = 0;
  std::int64_t playedMs = 0;  // the frame times added up: how long the run was played
  std::int64_t frames = 0;
  // Why no copy of the game makes this record (a frame time or a start it
  // never gives); empty when one could.
  std::string impossible;
};

// What replaying a record found.
struct ReplayVerdict {
  bool ok = false;  // false: the record was refused; `error` says why
  std::string error;
  std::int32_t score = 0;  // the score the replay reached
  std::string digest;      // of the final simulation state
  bool botRun = false;     // the pointer followed the built-in autoplay bot
  std::int64_t frames = 0;
  // How the play went beyond what a person can do; empty when it did not.
  std::vector<std::string> humanLimitBreaches;
};

// Reads and replays run records with the game's own simulation. Both calls
// may come from several threads at once and must never crash on hostile
// bytes.
class RunChecker {
 public:
  virtual ~RunChecker() = default;
  // Decodes the record; nullopt and `out` filled when it is one, otherwise
  // why it is not.
  virtual std::optional<std::string> ReadHeader(std::string_view bytes, RecordHeader& out) = 0;
  virtual ReplayVerdict Replay(std::string_view bytes) = 0;
};

}  // namespace eggfall::backend
