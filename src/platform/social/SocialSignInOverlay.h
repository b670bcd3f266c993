#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/render/OverlayCanvas.h"
#include "platform/social/SocialScreenParts.h"
#include "platform/ui/Overlay.h"

namespace eggfall {

/// The desktop sign-in screen: the player types a first and a last name,
/// may untick the email and friends permissions the game asked for, and
/// signs in or cancels. Keys: Tab moves between the fields, Enter signs in,
/// Escape cancels.
class SocialSignInOverlay final : public Overlay {
 public:
  /// What the player chose.
  struct Answer {
    bool signedIn = false;
    std::string firstName, lastName;
    /// The asked permissions the player left ticked ("public_profile" always).
    std::vector<std::string> granted;
  };
  /// Names are cut to this many characters as they are typed.
  static constexpr std::size_t kMaxNameChars = 32;

  /// The screen's controls, for drawing and for tests that click them.
  enum Control {
    kNone = -1,
    kFirstField,
    kLastField,
    kEmailCheck,
    kFriendsCheck,
    kCancel,
    kSignIn
  };
  struct Layout {
    socialui::Card card;
    OverlayRect controls[6];
  };

  /// Shows the screen asking for `permissions`, the fields filled with the
  /// last names used. `done` runs once, on sign-in or cancel.
  void Open(const std::vector<std::string>& permissions, std::string firstName,
            std::string lastName, std::function<void(const Answer&)> done);
  /// Closes it as cancelled (the app is going away).
  void Cancel();

  bool visible() const override { return open_; }
  void Draw(OverlayCanvas& canvas) override;
  void PointerDown(Vector2 at) override;
  void PointerUp(Vector2 at) override;
  void TextEntered(char32_t c) override;
  void KeyPressed(OverlayKey key) override;

  /// Where the controls are in a picture of `size` (the last drawn size
  /// is used for the pointer; 540 x 960 before the first draw).
  Layout LayoutFor(Vector2 size) const;
  Vector2 pictureSize() const { return size_; }

  const std::string& firstName() const { return first_; }
  const std::string& lastName() const { return last_; }
  bool emailTicked() const { return email_; }
  bool friendsTicked() const { return friends_; }
  const std::string& problem() const { return problem_; }

 private:
  int ControlAt(Vector2 at) const;
  bool Shows(int control) const;
  void Activate(int control);
  void Submit();
  void Finish(bool signedIn);

  bool open_ = false;
  bool askEmail_ = false, askFriends_ = false;
  bool email_ = true, friends_ = true;
  std::string first_, last_;
  int focus_ = kFirstField;
  std::string problem_;
  socialui::ClickTracker clicks_;
  Vector2 size_{540, 960};
  std::function<void(const Answer&)> done_;
};

}  // namespace eggfall
