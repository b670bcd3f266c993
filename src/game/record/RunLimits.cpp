/*
 * Checks a record against what the game can produce and answers with the text of the first rule
 * broken: the frame times in order, then the start's health and continue tickets.
 */
#include "game/record/RunLimits.h"

#include "game/GameData.h"

namespace eggfall {

std::optional<std::string> OutsideTheGame(const RunRecord& record) {
  for (std::size_t i = 0; i < record.frames.size(); ++i) {
    const int ticks = record.frames[i].ticks;
    const std::string at = " at frame " + std::to_string(i);
    // Zero also falls below the 3-tick minimum, so it is tested first to get its own message. Both
    // bounds are allowed: 3 and 24 ticks pass, 2 and 25 do not.
    if (ticks == 0)
      return "a frame that takes no time" + at;
    if (ticks < kShortestFrameTicks)
      return "a frame shorter than the game's fastest (" + std::to_string(ticks) + "/" +
             std::to_string(kFrameTicksPerSecond) + " s)" + at;
    if (ticks > kLongestFrameTicks)
      return "a frame longer than the game's longest step (" + std::to_string(ticks) + "/" +
             std::to_string(kFrameTicksPerSecond) + " s)" + at;
  }
  const GameData defaults = GameData::ProjectDefaults();
  if (record.start.maxHealth != defaults.maxHealth)
    return "the run starts with " + std::to_string(record.start.maxHealth) +
           " hearts, not the game's " + std::to_string(defaults.maxHealth);
  if (record.start.continueTickets < 0 || record.start.continueTickets > defaults.continueTicket)
    return "the run starts with " + std::to_string(record.start.continueTickets) +
           " continue tickets (the game gives at most " + std::to_string(defaults.continueTicket) +
           ")";
  return std::nullopt;
}

}  // namespace eggfall
