#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace eggfall {

class TextEffect;
class UiImage;
struct SocialGraphResult;

/// One leaderboard row. The panel copies the row template, sets `userId` and
/// the three texts and attaches the copy to a container; from then on the
/// row fetches its profile picture through the social network's picture
/// lookup, picks its rank background once, highlights itself every frame
/// while it is the player's own row, and destroys itself when disabled.
///
/// Pictures: at most 2 MiB and 4096 x 4096 pixels, else the default picture
/// shows; the lower-left 90 x 90 square is shown, or the whole picture when
/// it is smaller.
class LeaderboardObject final : public ComponentBase<LeaderboardObject> {
 public:
  /// The row's user id, set before its first frame.
  std::string userId;
  /// The server reached this row's score through a run it replayed and
  /// verified (the answer's "verified"); set before the first frame.
  bool verified = false;
  /// Scene setting: the mark beside the score, shown on verified rows only.
  GameObject* verifiedMark = nullptr;
  /// The image of the child "pic", found before the first frame.
  UiImage* userImg = nullptr;
  /// Scene settings: the background behind the rank, and its two pictures
  /// (gold for the ranks "1" and "2", silver for any other).
  UiImage* rankBackground = nullptr;
  std::string goldenRankSprite;
  std::string silverRankSprite;
  /// Scene settings: the row's own background, light behind the player's
  /// own row (whose texts turn black) and dark behind the others.
  UiImage* rowBackground = nullptr;
  std::string ownRowSprite;
  std::string otherRowSprite;
  /// Scene setting: shown when a picture download gives no picture.
  std::string defaultUserSprite;
  /// Scene settings: the text effects of the name, score and rank labels.
  TextEffect* nameEffect = nullptr;
  TextEffect* scoreEffect = nullptr;
  TextEffect* rankEffect = nullptr;

  /// The side of the square shown from a profile picture.
  static constexpr int kPictureSide = 90;

  /// Sends the picture lookup for `id` (percent-encoded as a path segment).
  void GetPicture(const std::string& id);
  /// The lookup's completion: on success starts `loadPicture` with the
  /// answer's "data" "url".
  void ProfilePhotoCallback(const SocialGraphResult& result);
  /// The routine that downloads and shows the picture at `url`.
  Routine loadPicture(std::string url);

  /// The lookup path for `id`.
  static std::string PicturePath(const std::string& id);
  /// True while this row is the player's (its id is the player's identifier).
  bool IsOwnRow() const;

 private:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;

  // Lookup completions may come after the row is gone; they hold this
  // weakly.
  std::shared_ptr<LeaderboardObject*> self_;
};

}  // namespace eggfall
