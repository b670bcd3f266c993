#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Math.h"

namespace eggfall {

class AssetRegistry;
class AudioOutput;
class Log;
class OverlayStack;
class Pointer;
class Scene;
class SystemDevice;
class TextLayout;
struct FrostSettings;

/// The desktop game window on SFML: a portrait window (540 x 960 unless
/// asked otherwise) that can be resized, with the game picture letterboxed
/// at the phone's 9:16; the mouse (or first finger) as the primary pointer;
/// OpenAL sound; the frost pass over the world; the UI on top.
///
/// Frames are capped at the scene's target frame rate, at most 60: the
/// catcher moves a fixed step per frame, so a faster monitor must not make
/// the game faster. Vertical sync stays off for the same reason.
class DesktopBackend {
 public:
  struct Options {
    /// The largest size wanted; the window shrinks to fit the screen.
    unsigned width = 540;
    unsigned height = 960;
    /// Frames to run before quitting; -1 runs until the window closes.
    std::int64_t frames = -1;
    /// Where to write the last frame as a PNG when the game quits; empty for
    /// none.
    std::string screenshotPath;
    /// Runs before each frame (the autoplay bot) and after it.
    std::function<void(Scene&)> beforeFrame;
    std::function<void(Scene&)> afterFrame;
    /// Turns the time a frame measured into the time the scene runs it with
    /// (the run recorder keeps frames to steps a record holds); null runs
    /// it as measured. Called right before the frame runs.
    std::function<float(Scene&, float)> frameTime;
    /// Reads the camera's frost settings for this frame; false for none.
    std::function<bool(const Scene&, FrostSettings&)> frost;
    /// Every frame advances the game by exactly 1/60 s, however long it
    /// took (seeded replays); otherwise by the time it took.
    bool fixedStep = false;
    /// Run the frost shader even when the frost amount is 0.
    bool frostAlwaysOn = false;
    /// The outside services' screens (sign-in, ads, dialogs), stepped on the
    /// wall clock, drawn over the game and given the pointer and keyboard
    /// while one is up; null for none.
    OverlayStack* overlays = nullptr;
  };

  /// Where a window goes on a screen: its size and its top-left corner.
  struct Placement {
    unsigned width = 0;
    unsigned height = 0;
    int x = 0;
    int y = 0;
  };

  /// True when an X display can be reached. Ask before making a backend:
  /// without a display the window library ends the process.
  static bool DisplayAvailable();
  /// The smallest window the game opens (a tiny screen gets this one
  /// rather than a picture too small to read) and can be made by dragging
  /// its edges: the layout and its texts are made to hold from here up.
  static constexpr unsigned kSmallestWidth = 360, kSmallestHeight = 640;

  /// The largest 9:16 window of at most `width` x `height` that fits the
  /// screen with room for the window manager's frame, centred on it, and
  /// never smaller than the smallest window.
  static Placement FitToScreen(unsigned width, unsigned height, unsigned screenWidth,
                               unsigned screenHeight);

  DesktopBackend(Log& log, SystemDevice& device, AssetRegistry& assets);
  ~DesktopBackend();
  DesktopBackend(const DesktopBackend&) = delete;
  DesktopBackend& operator=(const DesktopBackend&) = delete;

  /// Opens the window, sized to fit the screen and centred; false (logged)
  /// when it cannot be made.
  bool Open(const Options& options);
  /// The services a scene on this window uses; valid after Open.
  Pointer& pointer();
  AudioOutput& audio();
  const TextLayout* textLayout() const;
  /// Replaces the before-frame hook given to Open.
  void SetBeforeFrame(std::function<void(Scene&)> hook);
  /// Replaces the frame-time hook given to Open.
  void SetFrameTime(std::function<float(Scene&, float)> hook);
  /// Runs frames until the window closes, the app asks to quit or the frame
  /// count is reached; then quits the scene and writes the screenshot.
  /// Returns frames run.
  std::int64_t Run(Scene& scene);
  /// Draws one frame of the scene as Run does, without running it.
  void Render(Scene& scene);
  /// An empty frame: the window cleared and shown, nothing drawn (the
  /// baseline the frame benchmark compares with).
  void PresentEmpty();
  /// Draw calls the last frame made for the world and the UI (the frost
  /// pass, overlays and the final copy to the window come on top).
  int drawCalls() const;
  /// The share of the game picture (0 to 1) the last frame ran the frost
  /// shader over; 0 when no frost showed and the world went straight into
  /// the window.
  float frostShare() const;
  /// Writes the last frame drawn as a PNG; false (logged) on failure. The
  /// frames are kept for it only when Open was given a screenshot path.
  bool SaveScreenshot(const std::string& path);
  Vector2 gameSize() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eggfall
