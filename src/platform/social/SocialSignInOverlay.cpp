/*
 * Runs the desktop sign-in form, from opening it to handing one answer to the caller's callback.
 * Draw remembers the picture size, and pointer events are matched against the layout computed from
 * that same size, so clicks land on what was last drawn. Clicks go through Activate and keys
 * through KeyPressed; both end in Submit, which insists on a first name, or directly in Finish.
 * Finish closes the form, builds the answer and calls the callback.
 */
#include "platform/social/SocialSignInOverlay.h"

#include <algorithm>
#include <utility>

namespace eggfall {

using namespace socialui;

namespace {
// The lowest controls end at 560 + 60 = 620 units, which leaves 20 below them; moving a row down
// means raising this too.
constexpr float kCardUnits = 640;

bool Has(const std::vector<std::string>& list, const char* name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Names are shown on the leaderboard: no leading or trailing blanks.
std::string Trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos)
    return "";
  const std::size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}
}  // namespace

// Resets what an earlier use left behind. A permission that was asked for starts ticked. With a
// remembered first name the focus starts on the sign-in button, so Enter submits at once.
void SocialSignInOverlay::Open(const std::vector<std::string>& permissions, std::string firstName,
                               std::string lastName, std::function<void(const Answer&)> done) {
  askEmail_ = Has(permissions, "email");
  askFriends_ = Has(permissions, "user_friends");
  email_ = askEmail_;
  friends_ = askFriends_;
  first_ = std::move(firstName);
  last_ = std::move(lastName);
  focus_ = first_.empty() ? kFirstField : kSignIn;
  problem_.clear();
  // Drops a press from before the form opened, so its release cannot click a control here.
  clicks_ = {};
  done_ = std::move(done);
  open_ = true;
}

void SocialSignInOverlay::Cancel() {
  if (open_)
    Finish(false);
}

// Fills a rectangle for each control, even a checkbox that was not asked for; Shows decides
// whether it counts. Fields span 30 to 450 of the card's 480 units, and the two buttons share that
// span with a gap of 20.
SocialSignInOverlay::Layout SocialSignInOverlay::LayoutFor(Vector2 size) const {
  Layout layout;
  layout.card = PlaceCard(size, kCardUnits);
  const Card& c = layout.card;
  layout.controls[kFirstField] = c.At(30, 180, 420, 58);
  layout.controls[kLastField] = c.At(30, 290, 420, 58);
  layout.controls[kEmailCheck] = c.At(30, 370, 420, 44);
  layout.controls[kFriendsCheck] = c.At(30, 420, 420, 44);
  layout.controls[kCancel] = c.At(30, 560, 200, 60);
  layout.controls[kSignIn] = c.At(250, 560, 200, 60);
  return layout;
}

// Draw and ControlAt have to agree on this, or a hidden checkbox could be clicked.
bool SocialSignInOverlay::Shows(int control) const {
  if (control == kEmailCheck)
    return askEmail_;
  if (control == kFriendsCheck)
    return askFriends_;
  return control != kNone;
}

void SocialSignInOverlay::Draw(OverlayCanvas& canvas) {
  // Kept for ControlAt, which has no canvas to ask.
  size_ = canvas.size();
  const Layout layout = LayoutFor(size_);
  const Card& c = layout.card;
  DrawBackdrop(canvas);
  DrawCard(canvas, c, "Sign in to Eggfall");
  DrawLabel(canvas, c, c.At(30, 78, 420, 36), "Play under your own name", 24);
  DrawLabel(canvas, c, c.At(30, 108, 420, 30), "on the leaderboard, with your picture.", 17,
            OverlayAlign::Left, {110, 116, 132, 255});
  DrawLabel(canvas, c, c.At(30, 146, 420, 30), "First name", 22);
  DrawField(canvas, c, layout.controls[kFirstField], first_, "Type your first name",
            focus_ == kFirstField);
  DrawLabel(canvas, c, c.At(30, 256, 420, 30), "Last name", 22);
  DrawField(canvas, c, layout.controls[kLastField], last_, "Type your last name",
            focus_ == kLastField);
  if (askEmail_)
    DrawCheck(canvas, c, layout.controls[kEmailCheck], "Share my email address", email_);
  if (askFriends_)
    DrawCheck(canvas, c, layout.controls[kFriendsCheck], "Share my friends list", friends_);
  DrawLabel(canvas, c, c.At(30, 472, 420, 30), "Your name and picture are always shared.", 16,
            OverlayAlign::Left, {110, 116, 132, 255});
  if (!problem_.empty())
    DrawLabel(canvas, c, c.At(30, 508, 420, 34), problem_, 22, OverlayAlign::Left,
              {200, 40, 40, 255});
  DrawButton(canvas, c, layout.controls[kCancel], "CANCEL", false);
  // The disabled look is for the eye only: a click still reaches Submit, which then explains what
  // is needed.
  DrawButton(canvas, c, layout.controls[kSignIn], "SIGN IN", true, !Trimmed(first_).empty());
}

int SocialSignInOverlay::ControlAt(Vector2 at) const {
  const Layout layout = LayoutFor(size_);
  // Relies on the control values running without gaps from kFirstField to kSignIn, which also
  // index the layout's array.
  for (int i = kFirstField; i <= kSignIn; ++i)
    if (Shows(i) && layout.controls[i].Contains(at))
      return i;
  return kNone;
}

void SocialSignInOverlay::PointerDown(Vector2 at) {
  clicks_.Down(ControlAt(at));
}

void SocialSignInOverlay::PointerUp(Vector2 at) {
  // A press on one control released on another, or outside them, yields kNone and does nothing.
  const int control = clicks_.Up(ControlAt(at));
  if (control != kNone)
    Activate(control);
}

void SocialSignInOverlay::Activate(int control) {
  switch (control) {
    case kFirstField:
    case kLastField:
      focus_ = control;
      break;
    case kEmailCheck:
      email_ = !email_;
      break;
    case kFriendsCheck:
      friends_ = !friends_;
      break;
    case kCancel:
      Finish(false);
      break;
    case kSignIn:
      Submit();
      break;
    default:
      break;
  }
}

// Typing goes to the focused name field and is dropped while the focus is on the button. Control
// characters are refused here; editing keys come through KeyPressed. The limit counts characters,
// so accented letters cost no more than plain ones.
void SocialSignInOverlay::TextEntered(char32_t c) {
  std::string* field = focus_ == kFirstField ? &first_ : focus_ == kLastField ? &last_ : nullptr;
  if (!field || c < 0x20 || c == 0x7f)
    return;
  if (Utf8Length(*field) >= kMaxNameChars)
    return;
  AppendUtf8(*field, c);
  problem_.clear();
}

void SocialSignInOverlay::KeyPressed(OverlayKey key) {
  switch (key) {
    // From the last-name field or the sign-in button, Tab goes to the first name; checkboxes and
    // buttons are not in the cycle.
    case OverlayKey::Tab:
      focus_ = focus_ == kFirstField ? kLastField : kFirstField;
      break;
    case OverlayKey::Backspace:
      if (focus_ == kFirstField)
        PopUtf8(first_);
      else if (focus_ == kLastField)
        PopUtf8(last_);
      break;
    // With "Ann" typed and no last name, the first Enter moves to the last name and a second one
    // submits, so the last name stays optional.
    case OverlayKey::Enter:
      // Enter in the first field moves on, as forms do; elsewhere it signs in.
      if (focus_ == kFirstField && last_.empty() && !first_.empty())
        focus_ = kLastField;
      else
        Submit();
      break;
    case OverlayKey::Escape:
      Finish(false);
      break;
  }
}

// A first name of blanks alone counts as empty. The form then stays open with a message, which the
// next accepted character clears.
void SocialSignInOverlay::Submit() {
  if (Trimmed(first_).empty()) {
    problem_ = "Type your first name to sign in.";
    focus_ = kFirstField;
    return;
  }
  Finish(true);
}

void SocialSignInOverlay::Finish(bool signedIn) {
  // Cleared before the callback runs, since a callback that opens the form again sets it back to
  // true.
  open_ = false;
  Answer answer;
  answer.signedIn = signedIn;
  if (signedIn) {
    answer.firstName = Trimmed(first_);
    answer.lastName = Trimmed(last_);
    answer.granted.push_back("public_profile");
    if (askEmail_ && email_)
      answer.granted.push_back("email");
    if (askFriends_ && friends_)
      answer.granted.push_back("user_friends");
  }
  // The callback may open the screen again; take it out first.
  auto done = std::move(done_);
  // A moved-from std::function is in an unspecified state, so it is emptied explicitly; a further
  // Finish then finds nothing to call.
  done_ = nullptr;
  if (done)
    done(answer);
}

}  // namespace eggfall
