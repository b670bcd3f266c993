#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Math.h"

namespace eggfall {

class BrowserAssets;
class Log;
class OverlayStack;
class Pointer;
class Scene;
class SystemDevice;
class TextLayout;
class UiLayout;

/// The game on a page: the canvas "#canvas" as the game picture (the page
/// keeps it at 9:16 and sizes it; the drawing buffer follows its size on
/// screen at the screen's pixel density), drawn on WebGL; the first finger
/// or the left mouse button as the primary pointer; the page's visibility
/// as the app's focus (a hidden page pauses a run as a lost focus does);
/// the browser's online state as the device's reachability; and the
/// outside services' screens over the game, given the pointer and the
/// keyboard while one is up.
///
/// Frames come from the browser's animation frames, at most 60 a second:
/// the catcher moves a fixed step per frame, so a faster display must not
/// make the game faster.
class BrowserWindow {
 public:
  struct Options {
    /// Runs before each frame (the bot, the recorder's pointer sample).
    std::function<void(Scene&)> beforeFrame;
    std::function<void(Scene&)> afterFrame;
    /// Turns the time a frame measured into the time the scene runs it
    /// with (the run recorder keeps frames to steps a record holds).
    std::function<float(Scene&, float)> frameTime;
    /// Every frame advances the game by exactly 1/60 s (seeded runs).
    bool fixedStep = false;
    /// Frames to run before quitting; -1 runs until the page closes.
    long long frames = -1;
    OverlayStack* overlays = nullptr;
    /// Called once when the scene has quit (frames reached, the app quit).
    std::function<void()> quit;
  };

  BrowserWindow(Log& log, SystemDevice& device, BrowserAssets& assets);
  ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  /// Makes the WebGL context on the canvas; false (logged) when the browser
  /// gives none.
  bool Open(const Options& options);
  Pointer& pointer();
  const TextLayout* textLayout() const;
  /// Hands the frames to the browser's animation frames; returns at once.
  void Run(Scene& scene);
  /// Frames run so far and the draw calls of the latest.
  long long framesRun() const;
  int drawCalls() const;
  /// The longest and the mean time of a frame's own work (its step and its
  /// drawing calls), past the first 60 frames; 0 before.
  double peakFrameMs() const;
  double meanFrameMs() const;
  Vector2 gameSize() const;
  /// Where the UI was laid out in the latest frame (game pixels, y up).
  const UiLayout& layout() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eggfall
