/*
 * Turns the argument list into a RunOptions in one pass from left to right, and holds the help
 * text. Flags set a bool, while options with a value consume the next argument as well. The pass
 * stops at the first bad argument and returns its message; combinations of options are not checked
 * here.
 */
#include "scene/RunOptions.h"

#include <charconv>

namespace eggfall {

namespace {
// Accepts a whole decimal number from 0 up to the 64-bit limit, and writes `out` only on success,
// so a caller's default survives bad text.
bool ParseCount(const std::string& text, std::int64_t& out) {
  std::int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // Each test catches a different input: empty text or an overflow sets `ec`, "12x" stops at the x
  // and leaves `p` short of the end, and "-5" parses but is negative.
  if (ec != std::errc() || p != end || v < 0)
    return false;
  out = v;
  return true;
}
}  // namespace

std::string RunUsage() {
  // Written by hand, apart from the parser: an option added to or removed from ParseRunOptions
  // must be changed here too.
  return "Usage: eggfall [options]\n"
         "\n"
         "Eggfall: catch the eggs, dodge the bombs.\n"
         "\n"
         "Options:\n"
         "  --headless         no window and no sound; fixed 1/60 s frames, as fast as it can\n"
         "  --frames N         quit through the app's quit path after N frames\n"
         "  --settings FILE    read the build settings from FILE (see "
         "config/eggfall.conf.example)\n"
         "  --autoplay         a bot plays: it steers the catcher and starts every run\n"
         "  --mischief         with --autoplay: the bot also pauses, resumes and leaves runs at\n"
         "                     random moments and logs anything of a run that outlives it\n"
         "  --screenshot FILE  write the window's last frame to FILE (PNG) when the game quits\n"
         "  --seed N           seed the play field's random numbers (a headless run with the\n"
         "                     bot and a seed plays the same game every time)\n"
         "  --deliver-notifications\n"
         "                     show the due notifications and exit (for a user timer; see\n"
         "                     packaging/); \"Play\" on one starts the game through it\n"
         "  --notification-id N  start as opened through notification N\n"
         "  --fixed-step       window frames advance the game by exactly 1/60 s, so a seeded\n"
         "                     run replays frame for frame\n"
         "  --replay FILE      play the run recorded in FILE (the data folder's runs/ keeps\n"
         "                     the last 20 and the best): headless, print its score and\n"
         "                     final state digest; with the window, show it as it was played\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "Environment: EGGFALL_SERVER_URL, EGGFALL_SERVER_KEY and EGGFALL_<SETTING> override\n"
         "the settings file; XDG_DATA_HOME moves the save folder.\n";
}

// Options are stored as they are met, so after an error `out` still holds those before it. When an
// option is repeated, the last value wins.
std::optional<std::string> ParseRunOptions(const std::vector<std::string>& args, RunOptions& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's own index, so the value is not read again as an option. It is taken
    // whatever it looks like: "--settings --headless" names a file "--headless" and leaves
    // headless off.
    auto value = [&](std::string& v) -> bool {
      if (i + 1 >= args.size())
        return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--frames") {
      if (!value(v))
        return "--frames needs a number of frames";
      if (!ParseCount(v, out.frames))
        return "--frames: '" + v + "' is not a number of frames";
    } else if (a == "--settings") {
      if (!value(v))
        return "--settings needs a file";
      out.settingsFile = v;
    } else if (a == "--screenshot") {
      if (!value(v))
        return "--screenshot needs a file";
      out.screenshot = v;
    } else if (a == "--seed") {
      if (!value(v))
        return "--seed needs a number";
      std::int64_t seed = 0;
      // Checked while still 64 bits wide: 4294967296 would otherwise narrow to seed 0.
      if (!ParseCount(v, seed) || seed > 0xFFFFFFFFll)
        return "--seed: '" + v + "' is not a number from 0 to 4294967295";
      out.seed = static_cast<std::uint32_t>(seed);
    } else if (a == "--deliver-notifications") {
      out.deliverNotifications = true;
    } else if (a == "--notification-id") {
      if (!value(v))
        return "--notification-id needs a notification id";
      std::int64_t id = 0;
      // The limit is the largest 32-bit signed value, so the cast to int below keeps the number.
      if (!ParseCount(v, id) || id > 0x7FFFFFFFll)
        return "--notification-id: '" + v + "' is not a number from 0 to 2147483647";
      out.notificationId = static_cast<int>(id);
    } else if (a == "--replay") {
      if (!value(v))
        return "--replay needs a run record file";
      out.replayFile = v;
    } else if (a == "--fixed-step") {
      out.fixedStep = true;
    } else if (a == "--autoplay") {
      out.autoplay = true;
    } else if (a == "--mischief") {
      out.mischief = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so "--help --bogus" returns the error for the unknown option.
      out.help = true;
    } else if (a == "--version") {
      out.version = true;
    } else {
      return "unknown option '" + a + "' (see --help)";
    }
  }
  return std::nullopt;
}

}  // namespace eggfall
