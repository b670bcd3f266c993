#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eggfall {

/// What the game server hands out before an online run: a nonce that names
/// the run and the seed bound to it.
struct RunTicket {
  /// 32 lower-case hexadecimal digits; empty: an offline run.
  std::string nonce;
  std::uint32_t seed = 0;
};

/// Frame times are kept in steps of 1/240 s and pointer positions in steps of
/// 1/8 pixel: the game plays with these values (not the raw clock or mouse),
/// so a record holds exactly what the run saw and stays small.
inline constexpr int kFrameTicksPerSecond = 240;
inline constexpr int kPointerStepsPerPixel = 8;
/// The longest frame a record holds (a frame that took longer plays as this).
inline constexpr int kMaxFrameTicks = 240;
/// The most frames a record may hold: 100 minutes (paused time included) at
/// 60 frames a second, the most the game runs at. A replay's time is bounded
/// by it (some seconds of one core at worst).
inline constexpr std::int64_t kMaxRunFrames = 360000;
/// The longest a record may last, frame times added up: 100 minutes. With
/// the frame count this bounds what replaying a record costs (a long frame
/// is several physics steps), whatever its few bytes claim.
inline constexpr std::int64_t kMaxRunTicks = 100LL * 60 * kFrameTicksPerSecond;
/// The most outside events a record may hold.
inline constexpr std::int64_t kMaxRunEvents = 100000;
/// The largest pointer coordinate in steps (2^20 steps: 131072 pixels).
inline constexpr std::int32_t kMaxPointerSteps = 1 << 20;

/// A screen coordinate in the record's pointer steps (rounded, bounded).
inline std::int32_t PixelsToPointerSteps(float pixels) {
  const double steps = static_cast<double>(pixels) * kPointerStepsPerPixel;
  if (!(steps > -kMaxPointerSteps))
    return -kMaxPointerSteps;
  if (!(steps < kMaxPointerSteps))
    return kMaxPointerSteps;
  const auto whole = static_cast<std::int32_t>(steps < 0 ? steps - 0.5 : steps + 0.5);
  return whole;
}

/// One frame as the simulation played it.
struct RunFrame {
  /// The frame's real duration in 1/240 s (0 .. kMaxFrameTicks).
  std::uint16_t ticks = 0;
  /// The pointer as the game read it this frame: down or up and where, in
  /// 1/8 screen pixels from the bottom left.
  bool down = false;
  std::int32_t x = 0, y = 0;

  float seconds() const { return static_cast<float>(ticks) / kFrameTicksPerSecond; }
  float pixelX() const { return static_cast<float>(x) / kPointerStepsPerPixel; }
  float pixelY() const { return static_cast<float>(y) / kPointerStepsPerPixel; }
  bool operator==(const RunFrame&) const = default;
};

/// Something from outside the play field that changed the run.
enum class RunEventKind : std::uint8_t {
  Start = 0,      // the run began from zero (always the first event, or HeadStart)
  HeadStart = 1,  // the run began at score 1000 after a rewarded ad
  Pause = 2,      // the live run was paused (pause control, app sent away)
  Resume = 3,     // the paused run was resumed
  Continue = 4,   // a lost run went on with 1 health after a rewarded ad
};
/// Where in its frame the event came: before the frame's step (input, the
/// window's events), during the systems or the components' frame (the
/// connectivity watch), or in the routine pass or after it (an ad's reward).
enum class RunEventPhase : std::uint8_t { BeforeFrame = 0, InFrame = 1, InRoutines = 2 };

struct RunEvent {
  /// Index of the frame (into `RunRecord::frames`) it came in.
  std::uint32_t frame = 0;
  RunEventKind kind = RunEventKind::Start;
  RunEventPhase phase = RunEventPhase::BeforeFrame;
  bool operator==(const RunEvent&) const = default;
};

/// What the simulation was when the run began, beside its seed.
struct RunStart {
  /// The screen the pointer positions are on, in pixels.
  std::uint16_t screenWidth = 0, screenHeight = 0;
  std::int32_t maxHealth = 0;
  std::int32_t continueTickets = 0;
  /// The scene clock just before the run's first frame (game time, real
  /// time, frames run): waits end by comparing against it.
  double time = 0;
  double realtime = 0;
  std::int64_t frameCount = 0;
  /// Where the catcher stood, and its size (a Grow Down that ended with the
  /// run before leaves it growing back).
  float catcherX = 0, catcherY = 0;
  float catcherScaleX = 0.7f, catcherScaleY = 0.7f;
  /// The trap share the run began with: a score of 0 lies in no difficulty
  /// band, so the share of the run before carries on until the first point.
  std::int32_t trapSpawnChance = 10;
  bool operator==(const RunStart&) const = default;
};

/// One run, as recorded for replay: enough to play it again exactly.
struct RunRecord {
  static constexpr std::uint16_t kVersion = 1;

  std::uint16_t version = kVersion;
  /// The run's random seed (the ticket's when online).
  std::uint32_t seed = 0;
  /// The ticket's nonce; empty for an offline run.
  std::string nonce;
  /// The score the game ended the run with.
  std::int32_t claimedScore = 0;
  RunStart start;
  std::vector<RunFrame> frames;
  /// In frame order; the first is Start or HeadStart at frame 0.
  std::vector<RunEvent> events;
  bool operator==(const RunRecord&) const = default;
};

/// The record as bytes: "EGRR", the version, the body length, the body
/// (varints, run lengths and deltas, column by column), then the SHA-256 of
/// everything before it.
std::string EncodeRunRecord(const RunRecord& record);

/// Reads a record. Returns a message and leaves `out` unspecified when the
/// bytes are not a record, are truncated, altered, of an unknown version or
/// hold values out of range; std::nullopt when `out` holds the record.
std::optional<std::string> DecodeRunRecord(std::string_view bytes, RunRecord& out);

}  // namespace eggfall
