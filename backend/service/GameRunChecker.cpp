/*
 * Lets the backend read and judge run records through the game's own decoder and replay.
 * ReadHeader only decodes and sums up a record, while Replay simulates the run and copies the
 * result into the backend's own type.
 */
#include "GameRunChecker.h"

#include "game/record/RunLimits.h"
#include "game/record/RunRecord.h"
#include "scene/Replay.h"

namespace eggfall::backend {
namespace {

class GameRunChecker : public RunChecker {
 public:
  std::optional<std::string> ReadHeader(std::string_view bytes, RecordHeader& out) override {
    RunRecord record;
    if (auto problem = DecodeRunRecord(bytes, record)) {
      return problem;
    }
    out.seed = record.seed;
    out.nonce = record.nonce;
    out.claimedScore = record.claimedScore;
    std::int64_t ticks = 0;
    for (const RunFrame& frame : record.frames) {
      ticks += frame.ticks;
    }
    // Multiplied before dividing, so the part of a second is kept.
    out.playedMs = ticks * 1000 / kFrameTicksPerSecond;
    out.frames = static_cast<std::int64_t>(record.frames.size());
    // An impossible run is still a readable one: the reason goes here, empty when there is none,
    // and only a failed decode returns a problem.
    out.impossible = OutsideTheGame(record).value_or("");
    return std::nullopt;
  }

  ReplayVerdict Replay(std::string_view bytes) override {
    ReplayResult result = ReplayRun(bytes);
    ReplayVerdict verdict;
    verdict.ok = result.ok;
    verdict.error = result.error;
    verdict.score = result.score;
    verdict.digest = result.digest;
    verdict.botRun = result.botRun;
    verdict.frames = result.frames;
    verdict.humanLimitBreaches = result.humanLimitBreaches;
    return verdict;
  }
};

}  // namespace

std::shared_ptr<RunChecker> MakeGameRunChecker() {
  return std::make_shared<GameRunChecker>();
}

}  // namespace eggfall::backend
