#include "scene/Replay.h"

#include <thread>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "scene/ReplayPlayer.h"

namespace eggfall {

namespace {

ReplayResult Refused(std::string error) {
  ReplayResult r;
  r.error = std::move(error);
  return r;
}

ReplayResult ReplayHere(std::string_view recordBytes) {
  RunRecord record;
  if (auto error = DecodeRunRecord(recordBytes, record))
    return Refused(*error);
  Log log;
  log.SetEcho(false);
  ReplayPlayer player(record, log, nullptr, nullptr);
  if (!player.Warmup())
    return Refused("the game scene could not be made");
  while (!player.done()) {
    player.BeforeFrame();
    player.scene().RunFrame(player.FrameTime());
    player.AfterFrame();
  }
  if (!player.refusal().empty())
    return Refused("impossible run: " + player.refusal());
  return player.Result();
}

}  // namespace

ReplayResult ReplayRun(std::string_view recordBytes) {
  // On a thread of its own: the game's singletons are per thread, and the
  // calling thread may run a game scene of its own (the game, a test).
  ReplayResult result;
  std::thread([&] { result = ReplayHere(recordBytes); }).join();
  return result;
}

}  // namespace eggfall
