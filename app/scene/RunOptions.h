#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eggfall {

/// The runner's command line.
struct RunOptions {
  bool headless = false;
  std::int64_t frames = -1;
  std::string settingsFile;
  /// A bot plays: it drives the pointer and presses the play control.
  bool autoplay = false;
  /// The bot also pauses, resumes and leaves runs at random moments and
  /// checks that no run's values or events reach beyond it (soak runs).
  bool mischief = false;
  /// Seeds the play field's random numbers, so a run can be replayed.
  std::optional<std::uint32_t> seed;
  /// Window frames advance the game by exactly 1/60 s, as headless ones do,
  /// so a seeded run replays frame for frame (screenshots, recordings).
  bool fixedStep = false;
  /// Where to write the window's last frame as a PNG at quit; empty: none.
  std::string screenshot;
  /// Shows every due notification, waits for the player to press "Play" on
  /// one (then starts the game through it) or close them, and exits.
  bool deliverNotifications = false;
  /// The game was started through this notification ("Play" on it).
  std::optional<int> notificationId;
  /// Plays this run record: headless, prints its score and state digest;
  /// with the window, shows the run as it was played.
  std::string replayFile;
  bool help = false;
  bool version = false;
};

/// Parses the arguments after the program name. On a bad flag or value,
/// returns the message to print (and the caller exits non-zero).
std::optional<std::string> ParseRunOptions(const std::vector<std::string>& args, RunOptions& out);

/// The text of --help.
std::string RunUsage();

}  // namespace eggfall
