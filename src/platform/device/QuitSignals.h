#pragma once

namespace eggfall {

/// Ctrl+C (SIGINT), `kill` (SIGTERM) and the end of a session (SIGHUP) ask
/// the app to quit the ordinary way instead of ending it on the spot: the
/// frame loop sees the request at the next frame and runs the quit moment
/// (the last save, the uploads with their grace). A second such signal while
/// the app is quitting ends it at once, as a user pressing Ctrl+C twice
/// expects.
class QuitSignals {
 public:
  /// Installs the handlers; call once, early in the app.
  static void Install();
  /// The signal that asked to quit, or 0.
  static int Received();
  /// Its name ("SIGTERM"), or an empty text when none came.
  static const char* ReceivedName();
};

}  // namespace eggfall
