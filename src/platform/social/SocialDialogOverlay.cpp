/*
 * Runs one modal dialog at a time, either sharing a link or inviting friends, from opening to a
 * single answer. Opening stores the texts and the callback. Drawing and hit testing both take
 * their rectangles from `LayoutFor`, so a control is clicked where it was painted. Pointer and key
 * input edits the message or the ticks, or ends the dialog through `Finish`, which hides it and
 * then hands the answer to the callback. `Draw` must run after a window resize before pointer
 * positions match again, because hit testing uses the size it stored.
 */
#include "platform/social/SocialDialogOverlay.h"

#include <algorithm>
#include <utility>

namespace eggfall {

using namespace socialui;

namespace {
constexpr float kCardUnits = 600;
}  // namespace

// Clearing the friends matters as much as setting the texts: the layout, hit test and answer loop
// over `friends_` whatever the mode, so rows left from an earlier request would stay clickable.
void SocialDialogOverlay::OpenShare(std::string title, std::string description, std::string link,
                                    std::function<void(const Answer&)> done) {
  share_ = true;
  title_ = std::move(title);
  description_ = std::move(description);
  link_ = std::move(link);
  message_.clear();
  friends_.clear();
  picked_.clear();
  // Forgets a press begun in an earlier dialog, so its release cannot click a control of this one.
  clicks_ = {};
  done_ = std::move(done);
  open_ = true;
}

void SocialDialogOverlay::OpenRequest(std::string message, std::vector<Friend> friends,
                                      std::function<void(const Answer&)> done) {
  share_ = false;
  message_ = std::move(message);
  if (friends.size() > kMaxFriendsShown)
    friends.resize(kMaxFriendsShown);
  friends_ = std::move(friends);
  // Must follow the cut to `kMaxFriendsShown`: `picked_` is indexed in step with `friends_`, one
  // tick per row.
  picked_.assign(friends_.size(), true);
  clicks_ = {};
  done_ = std::move(done);
  open_ = true;
}

void SocialDialogOverlay::Cancel() {
  if (open_)
    Finish(false);
}

SocialDialogOverlay::Layout SocialDialogOverlay::LayoutFor(Vector2 size) const {
  Layout layout;
  layout.card = PlaceCard(size, kCardUnits);
  const Card& c = layout.card;
  layout.message = c.At(30, 130, 420, 58);
  // Rows are 48 units apart and 42 tall. With six friends the last spans 440 to 482, clear of the
  // buttons at 520.
  for (std::size_t i = 0; i < friends_.size(); ++i)
    layout.friends.push_back(c.At(30, 200 + 48 * static_cast<float>(i), 420, 42));
  layout.cancel = c.At(30, 520, 200, 60);
  layout.send = c.At(250, 520, 200, 60);
  return layout;
}

// A share may go out with an empty message; a request needs at least one tick, so with no friends
// it can only be cancelled.
bool SocialDialogOverlay::CanSend() const {
  return share_ || std::find(picked_.begin(), picked_.end(), true) != picked_.end();
}

void SocialDialogOverlay::Draw(OverlayCanvas& canvas) {
  size_ = canvas.size();
  const Layout layout = LayoutFor(size_);
  const Card& c = layout.card;
  DrawBackdrop(canvas);
  const OverlayColor faint{110, 116, 132, 255};
  if (share_) {
    DrawCard(canvas, c, "Share a link");
    DrawLabel(canvas, c, c.At(30, 86, 420, 36), "Say something about it:", 22);
    DrawField(canvas, c, layout.message, message_, "Your message (optional)", true);
    // The link preview, as it will be posted.
    const OverlayRect preview = c.At(30, 220, 420, 250);
    canvas.FillRect(preview, {240, 242, 247, 255});
    canvas.Sprite("egg_gold", c.At(40, 236, 110, 130));
    DrawLabel(canvas, c, c.At(170, 240, 270, 40), title_, 28);
    DrawLines(canvas, c, c.At(170, 282, 270, 108), description_, 21, 4, faint);
    DrawLabel(canvas, c, c.At(44, 392, 400, 30), link_, 19, OverlayAlign::Left, {59, 89, 152, 255});
    DrawButton(canvas, c, layout.cancel, "CANCEL", false);
    DrawButton(canvas, c, layout.send, "POST", true);
    return;
  }
  DrawCard(canvas, c, "Invite friends");
  DrawLabel(canvas, c, c.At(30, 80, 420, 40), "\u201c" + message_ + "\u201d", 19);
  DrawLabel(canvas, c, c.At(30, 140, 420, 36), "Pick the friends to invite:", 22,
            OverlayAlign::Left, faint);
  if (friends_.empty())
    DrawLabel(canvas, c, c.At(30, 210, 420, 40), "No friends to invite yet.", 22,
              OverlayAlign::Left, faint);
  for (std::size_t i = 0; i < friends_.size(); ++i)
    DrawCheck(canvas, c, layout.friends[i], friends_[i].name, picked_[i]);
  DrawButton(canvas, c, layout.cancel, "CANCEL", false);
  DrawButton(canvas, c, layout.send, "SEND", true, CanSend());
}

// Friend row `i` is reported as `kFirstFriend + i`, so the third row gives 5. The message field
// counts only while sharing.
int SocialDialogOverlay::ControlAt(Vector2 at) const {
  const Layout layout = LayoutFor(size_);
  if (layout.cancel.Contains(at))
    return kCancel;
  if (layout.send.Contains(at))
    return kSend;
  if (share_ && layout.message.Contains(at))
    return kMessage;
  for (std::size_t i = 0; i < layout.friends.size(); ++i)
    if (layout.friends[i].Contains(at))
      return kFirstFriend + static_cast<int>(i);
  return kNone;
}

void SocialDialogOverlay::PointerDown(Vector2 at) {
  clicks_.Down(ControlAt(at));
}

// A release elsewhere than the press gives `kNone`, which matches no branch. A click on a friend
// turns the row's tick over.
void SocialDialogOverlay::PointerUp(Vector2 at) {
  const int control = clicks_.Up(ControlAt(at));
  if (control == kCancel)
    Finish(false);
  else if (control == kSend && CanSend())
    Finish(true);
  else if (control >= kFirstFriend)
    picked_[control - kFirstFriend] = !picked_[control - kFirstFriend];
}

void SocialDialogOverlay::TextEntered(char32_t c) {
  // Control characters and DEL are dropped, since editing keys arrive through `KeyPressed`. The
  // limit counts characters, so 80 accented letters fit although they take more than 80 bytes.
  if (!share_ || c < 0x20 || c == 0x7f || Utf8Length(message_) >= kMaxMessageChars)
    return;
  AppendUtf8(message_, c);
}

void SocialDialogOverlay::KeyPressed(OverlayKey key) {
  if (key == OverlayKey::Escape)
    Finish(false);
  else if (key == OverlayKey::Enter && CanSend())
    Finish(true);
  else if (key == OverlayKey::Backspace && share_)
    PopUtf8(message_);
}

// A cancelled answer carries no message and no ids, whatever was typed or ticked.
void SocialDialogOverlay::Finish(bool sent) {
  open_ = false;
  Answer answer;
  answer.sent = sent;
  if (sent) {
    answer.message = message_;
    for (std::size_t i = 0; i < friends_.size(); ++i)
      if (picked_[i])
        answer.to.push_back(friends_[i].id);
  }
  // The callback may open the next dialog, which sets `open_` and `done_` again. Both are
  // therefore settled before the call, and nothing is touched after it. The explicit null is
  // needed because a moved-from `std::function` has an unspecified value.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done)
    done(answer);
}

}  // namespace eggfall
