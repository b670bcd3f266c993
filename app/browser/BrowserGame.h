#pragma once

#include <memory>

#include "scene/RunOptions.h"

namespace eggfall {

/// The game on a page: the scene composed as on the desktop, on the
/// browser's canvas, fetch client and data folder. Made once the data
/// folder is loaded; lives as long as the page.
class BrowserGame {
 public:
  BrowserGame(const RunOptions& options);
  ~BrowserGame();
  BrowserGame(const BrowserGame&) = delete;
  BrowserGame& operator=(const BrowserGame&) = delete;

  /// Opens the canvas and hands the frames to the browser; false (logged,
  /// and shown by the page) when the browser cannot run the game.
  bool Start();
  /// What the page and its tests read of the game: a JSON object.
  std::string StateJson();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace eggfall
