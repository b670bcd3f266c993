#pragma once

#include <functional>
#include <string>

#include "platform/gameservices/GameServicesCatalog.h"
#include "platform/gameservices/GameServicesStore.h"
#include "platform/render/OverlayCanvas.h"
#include "platform/ui/Overlay.h"

namespace eggfall {

/// Press-and-release on the same rectangle makes a click, as on the game's
/// own buttons; a press that wanders off is dropped.
class OverlayClick {
 public:
  void Down(int button) { pressed_ = button; }
  /// The button clicked by a release on `button`, or -1.
  int Up(int button) {
    const int clicked = button >= 0 && button == pressed_ ? button : -1;
    pressed_ = -1;
    return clicked;
  }
  void Reset() { pressed_ = -1; }

 private:
  int pressed_ = -1;
};

/// Common to the stand-in's screens: shown or not, and the size of the
/// picture they were last drawn on (hit tests use it; before the first draw
/// it is the game's layout size).
class GameServicesScreen : public Overlay {
 public:
  bool visible() const override { return shown_; }
  void Hide() {
    shown_ = false;
    click_.Reset();
  }
  Vector2 pictureSize() const { return size_; }

 protected:
  void Show() {
    shown_ = true;
    click_.Reset();
  }
  void Remember(const OverlayCanvas& canvas) { size_ = canvas.size(); }

  bool shown_ = false;
  Vector2 size_{1080, 1920};
  OverlayClick click_;
};

/// The sign-in screen: the player's name (typed, kept from the last time)
/// and SIGN IN / CANCEL; Enter and Escape do the same. Opened while signed
/// in, it shows the account with OK / SIGN OUT.
class GameServicesSignInScreen final : public GameServicesScreen {
 public:
  struct Layout {
    OverlayRect panel, nameField, primary, secondary;
  };
  static Layout LayoutFor(Vector2 size);

  /// Called with the trimmed name on SIGN IN (never empty: an empty field
  /// signs in as "Player"), on CANCEL, on OK and on SIGN OUT.
  std::function<void(const std::string& name)> onSignIn;
  std::function<void()> onCancel;
  std::function<void()> onKeep;
  std::function<void()> onSignOut;

  void Open(const std::string& name, bool signedIn);
  const std::string& name() const { return name_; }
  bool showsAccount() const { return signedIn_; }

  void Step(float realSeconds) override;
  void Draw(OverlayCanvas& canvas) override;
  void PointerDown(Vector2 at) override;
  void PointerUp(Vector2 at) override;
  void TextEntered(char32_t c) override;
  void KeyPressed(OverlayKey key) override;

 private:
  int ButtonAt(Vector2 at) const;
  void Press(int button);

  std::string name_;
  bool signedIn_ = false;
  float caretClock_ = 0;
};

/// A services screen over the whole picture showing the player's record,
/// closed by its CLOSE control, Escape or Enter.
class GameServicesRecordScreen : public GameServicesScreen {
 public:
  GameServicesRecordScreen(const GameServicesCatalog& catalog, const GameServicesStore& store)
      : catalog_(catalog), store_(store) {}
  /// The panel and its close control on a picture of `size`.
  virtual OverlayRect PanelFor(Vector2 size) const;
  OverlayRect CloseButtonFor(Vector2 size) const;

  void Open() { Show(); }
  void PointerDown(Vector2 at) override;
  void PointerUp(Vector2 at) override;
  void KeyPressed(OverlayKey key) override;

 protected:
  const GameServicesCatalog& catalog_;
  const GameServicesStore& store_;
};

/// The services' leaderboard screen: the best score reported to each
/// leaderboard, under the player's name.
class GameServicesLeaderboardScreen final : public GameServicesRecordScreen {
 public:
  using GameServicesRecordScreen::GameServicesRecordScreen;
  /// As tall as its leaderboards need.
  OverlayRect PanelFor(Vector2 size) const override;
  void Draw(OverlayCanvas& canvas) override;
};

/// The services' achievements screen: every achievement of the catalog with
/// its name, what it asks, and whether it is unlocked.
class GameServicesAchievementsScreen final : public GameServicesRecordScreen {
 public:
  using GameServicesRecordScreen::GameServicesRecordScreen;
  void Draw(OverlayCanvas& canvas) override;
};

}  // namespace eggfall
