#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/record/RunRecord.h"
#include "scene/PlayMeasures.h"

namespace eggfall {

/// What playing a run record again gave.
struct ReplayResult {
  /// False: the record was refused; `error` says why.
  bool ok = false;
  std::string error;
  /// The decoded record (seed, nonce, claimed score ...).
  RunRecord record;
  /// The score the replay reached.
  std::int32_t score = 0;
  /// Hex digest of the final simulation state (`RunStateDigest`).
  std::string digest;
  /// The pointer followed the built-in bot's decisions on every frame of
  /// live play (and there was live play).
  bool botRun = false;
  std::int64_t frames = 0;
  /// How the pointer played against the eggs on screen, and why that is
  /// beyond a person (empty: it is not).
  PlayFigures play;
  std::vector<std::string> humanLimitBreaches;
};

/// Plays a run record headless on a scene of its own and reports how it
/// ended. Safe to call from several threads at once: each call builds its
/// own scene, and the game's singletons are per thread. Reads no file,
/// opens no window and no connection; its time is bounded by the record's
/// frame count, which decoding bounds.
ReplayResult ReplayRun(std::string_view recordBytes);

}  // namespace eggfall
