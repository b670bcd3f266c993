#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/record/RunRecord.h"

namespace eggfall {

class BackgroundFileWriter;

/// The runs a player can watch again, in a folder of the data folder: the
/// last 20 as "last-01.egrr" .. "last-20.egrr" (a ring; "next.txt" holds the
/// slot the next run goes to) and the best as "best.egrr". Files are
/// written on a thread of their own, so keeping a run never holds up a frame.
class RunArchive {
 public:
  static constexpr int kLastRuns = 20;

  RunArchive();
  ~RunArchive();
  RunArchive(const RunArchive&) = delete;
  RunArchive& operator=(const RunArchive&) = delete;

  /// Where to keep them (made when the first run is kept); empty: nowhere.
  /// Reads the best run kept there, so a better one replaces it. Returns
  /// what did not read (a damaged best or slot file: the next run replaces
  /// it), for the log.
  std::optional<std::string> SetFolder(const std::string& folder);
  const std::string& folder() const { return folder_; }
  /// Keeps the run as the newest and, when it scores higher than the best
  /// kept, as the best. Returns what went wrong, for the log.
  std::optional<std::string> Keep(const RunRecord& record, const std::string& bytes);
  /// Waits for the files asked for so far to be written.
  void Flush();
  /// Failed writes since the last call.
  std::vector<std::string> TakeErrors();

  std::string BestPath() const;
  std::string LastPath(int slot) const;  // slot 0 .. kLastRuns - 1

 private:
  std::string folder_;
  int nextSlot_ = 0;
  std::optional<std::int32_t> bestScore_;
  std::unique_ptr<BackgroundFileWriter> writer_;
};

}  // namespace eggfall
