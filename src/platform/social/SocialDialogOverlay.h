#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/render/OverlayCanvas.h"
#include "platform/social/SocialScreenParts.h"
#include "platform/ui/Overlay.h"

namespace eggfall {

/// The desktop share and app-request dialogs. Sharing shows the link's
/// title, description and address under a message the player may type;
/// an app request shows the game's message and the friends to pick
/// (all ticked to start with). Send or cancel; Escape cancels, Enter sends.
class SocialDialogOverlay final : public Overlay {
 public:
  struct Friend {
    std::string id, name;
  };
  struct Answer {
    bool sent = false;
    /// The player's message (sharing).
    std::string message;
    /// The ids of the friends picked (app request).
    std::vector<std::string> to;
  };
  static constexpr std::size_t kMaxMessageChars = 80;
  /// Friends shown (and pickable) in an app request.
  static constexpr std::size_t kMaxFriendsShown = 6;

  enum Control { kNone = -1, kMessage, kCancel, kSend, kFirstFriend };
  struct Layout {
    socialui::Card card;
    OverlayRect message, cancel, send;
    std::vector<OverlayRect> friends;
  };

  void OpenShare(std::string title, std::string description, std::string link,
                 std::function<void(const Answer&)> done);
  void OpenRequest(std::string message, std::vector<Friend> friends,
                   std::function<void(const Answer&)> done);
  void Cancel();

  bool visible() const override { return open_; }
  void Draw(OverlayCanvas& canvas) override;
  void PointerDown(Vector2 at) override;
  void PointerUp(Vector2 at) override;
  void TextEntered(char32_t c) override;
  void KeyPressed(OverlayKey key) override;

  Layout LayoutFor(Vector2 size) const;
  Vector2 pictureSize() const { return size_; }
  bool sharing() const { return share_; }
  const std::string& message() const { return message_; }

 private:
  int ControlAt(Vector2 at) const;
  bool CanSend() const;
  void Finish(bool sent);

  bool open_ = false;
  bool share_ = true;
  std::string title_, description_, link_;
  std::string message_;
  std::vector<Friend> friends_;
  std::vector<bool> picked_;
  socialui::ClickTracker clicks_;
  Vector2 size_{540, 960};
  std::function<void(const Answer&)> done_;
};

}  // namespace eggfall
