#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace eggfall {

class OverlayCanvas;

/// Keys an overlay form reacts to besides typed text.
enum class OverlayKey { Enter, Escape, Backspace, Tab };

/// A full-window screen that an outside service's desktop stand-in puts over
/// the game: a sign-in form, a house ad, a share dialog, the game services'
/// own screens. Overlays are outside the scene: a scene reload does not
/// touch them, and the game's UI never sees the pointer while one is up.
///
/// Positions are game-picture pixels with the origin at the top left (as
/// drawn), in a picture of `canvas.size()`. Every hook runs on the main
/// thread, between frames; a hook may show or hide any overlay, never add
/// or remove one from its stack.
class Overlay {
 public:
  virtual ~Overlay() = default;

  /// Whether it is up. Only a visible overlay is stepped, drawn and fed
  /// input; the topmost visible one takes the input.
  virtual bool visible() const = 0;
  /// Whether it covers the whole game picture (a form, a full-screen ad)
  /// or only a strip of it (a banner). A strip takes only the presses that
  /// land on it (`Contains`) and no keys; the game keeps the rest.
  virtual bool fullWindow() const { return true; }
  /// Whether a press at `at` lands on it (always, for a full-window one).
  virtual bool Contains(Vector2 at) const {
    (void)at;
    return true;
  }
  /// Once per frame while visible, with the frame's real seconds: overlays
  /// run on the wall clock, since the game behind them may be paused.
  virtual void Step(float realSeconds) { (void)realSeconds; }
  /// Draws over the whole game picture.
  virtual void Draw(OverlayCanvas& canvas) = 0;
  /// A press or release of the pointer (left button, first finger).
  virtual void PointerDown(Vector2 at) { (void)at; }
  virtual void PointerUp(Vector2 at) { (void)at; }
  /// A typed character (UTF-32) and a control key.
  virtual void TextEntered(char32_t c) { (void)c; }
  virtual void KeyPressed(OverlayKey key) { (void)key; }
};

/// The overlays of one run, bottom to top in the order added. Owned by the
/// app; the overlays themselves are owned by the services that show them
/// and must outlive the stack's use. The desktop window steps, draws and
/// feeds them; the headless loop only steps them, so timed screens (an ad's
/// countdown) still run out without a window.
class OverlayStack {
 public:
  void Add(Overlay& overlay) { overlays_.push_back(&overlay); }
  void Remove(Overlay& overlay);

  /// The topmost visible overlay, or null.
  Overlay* Top() const;
  bool AnyVisible() const { return Top() != nullptr; }
  /// The topmost visible full-window overlay, or null: it takes the keys
  /// and typed text, and the game is covered while there is one.
  Overlay* TopFullWindow() const;
  /// The overlay a press at `at` goes to: the topmost visible one that is
  /// full-window or contains the point; null leaves the press to the game.
  Overlay* TopAt(Vector2 at) const;
  /// Steps every visible overlay.
  void Step(float realSeconds);
  /// Draws the visible overlays, bottom first.
  void Draw(OverlayCanvas& canvas);

 private:
  std::vector<Overlay*> overlays_;
};

}  // namespace eggfall
