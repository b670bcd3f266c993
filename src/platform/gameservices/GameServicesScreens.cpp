/*
 * Draws the sign-in, leaderboard and achievements overlays and handles their input, with all
 * rectangles computed from the picture size. Each Draw first stores that size, and the pointer
 * handlers rebuild the button rectangles from it, so hits match what was last drawn. A click or
 * key on the sign-in screen hides it and then calls one of the handlers its owner has set; the
 * session itself is changed by the owner. The two record screens read the catalog and store afresh
 * at each draw, and closing them only hides them.
 */
#include "platform/gameservices/GameServicesScreens.h"

#include <algorithm>
#include <cmath>

#include "platform/render/TextLayout.h"

namespace eggfall {

namespace {
// The services' screens are theirs, not the game's: they cover the whole
// picture, so nothing of the screen behind reads through them.
constexpr OverlayColor kBehind{12, 14, 28, 255};
constexpr OverlayColor kPanel{30, 34, 56, 255};
constexpr OverlayColor kFrame{255, 226, 110, 255};
constexpr OverlayColor kText{255, 255, 255, 255};
constexpr OverlayColor kSoft{190, 198, 228, 255};
constexpr OverlayColor kPrimary{70, 170, 96, 255};
constexpr OverlayColor kSecondary{84, 88, 110, 255};
constexpr OverlayColor kField{14, 16, 30, 255};
constexpr OverlayColor kRow{44, 50, 80, 255};
constexpr OverlayColor kLocked{110, 110, 120, 255};
constexpr OverlayColor kUnlocked{120, 220, 140, 255};

// Shown when the field is left empty.
constexpr const char* kDefaultName = "Player";

void Button(OverlayCanvas& canvas, const OverlayRect& r, const std::string& label,
            OverlayColor color) {
  canvas.FillRect(r, color);
  canvas.OutlineRect(r, {255, 255, 255, 90}, 2);
  float height = r.height * 0.45f;
  const float width = canvas.TextWidth(label, height);
  // Shrinks a long label to 86 per cent of the button, taking text width to grow in step with its
  // height. On a button 100 wide, a label measuring 172 is drawn at half the height.
  if (width > r.width * 0.86f)
    height *= r.width * 0.86f / width;
  canvas.Text(label, r, height, kText);
}

void Backdrop(OverlayCanvas& canvas, const OverlayRect& panel) {
  const Vector2 size = canvas.size();
  canvas.FillRect({0, 0, size.x, size.y}, kBehind);
  canvas.FillRect(panel, kPanel);
  // The frame scales with the picture, about 4.3 thick at a width of 1080, but stays at 2 for
  // widths under 500 so that it remains visible.
  canvas.OutlineRect(panel, kFrame, std::max(2.0f, size.x * 0.004f));
}

OverlayRect BigPanel(Vector2 size) {
  return {size.x * 0.06f, size.y * 0.07f, size.x * 0.88f, size.y * 0.86f};
}

// The control lies inside the panel, centred at half its width, with its lower edge 3 per cent of
// the picture height above the panel's bottom.
OverlayRect CloseUnder(const OverlayRect& panel, Vector2 size) {
  const float h = size.y * 0.06f, w = panel.width * 0.5f;
  return {panel.x + (panel.width - w) / 2, panel.y + panel.height - h - size.y * 0.03f, w, h};
}

// Counts the bytes that do not have the UTF-8 continuation form 10xxxxxx, one per character: the
// two bytes C3 A9 count as 1. The mask also makes the result independent of whether char is
// signed.
std::size_t CodePoints(const std::string& s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Removes continuation bytes from the end up to and including the lead byte, so a multi-byte
// character goes as a whole and no broken UTF-8 is left. An empty string stays as it is.
void PopCodePoint(std::string& s) {
  while (!s.empty()) {
    const bool continuation = (s.back() & 0xC0) == 0x80;
    s.pop_back();
    if (!continuation)
      break;
  }
}
}  // namespace

// ---- sign-in ----

GameServicesSignInScreen::Layout GameServicesSignInScreen::LayoutFor(Vector2 size) {
  Layout l;
  l.panel = {size.x * 0.08f, size.y * 0.28f, size.x * 0.84f, size.y * 0.40f};
  const float pad = l.panel.width * 0.07f;
  l.nameField = {l.panel.x + pad, l.panel.y + l.panel.height * 0.44f, l.panel.width - 2 * pad,
                 l.panel.height * 0.17f};
  // Three pads, at the left, between and at the right, share the width with two equal buttons. On
  // a 1080 wide picture the panel is 907.2, a pad about 63.5 and each button about 358.3.
  const float bw = (l.panel.width - 3 * pad) / 2, bh = l.panel.height * 0.18f;
  const float by = l.panel.y + l.panel.height - bh - l.panel.height * 0.08f;
  l.secondary = {l.panel.x + pad, by, bw, bh};
  l.primary = {l.panel.x + 2 * pad + bw, by, bw, bh};
  return l;
}

void GameServicesSignInScreen::Open(const std::string& name, bool signedIn) {
  name_ = GameServicesStore::CleanName(name);
  signedIn_ = signedIn;
  // Starting at zero puts the caret in its visible half, so it shows as soon as the screen opens.
  caretClock_ = 0;
  Show();
}

void GameServicesSignInScreen::Step(float realSeconds) {
  // Wraps the clock each second. Draw shows the caret during the first half, which makes a
  // one-second blink, and the value stays small however long the screen is up.
  caretClock_ = std::fmod(caretClock_ + realSeconds, 1.0f);
}

void GameServicesSignInScreen::Draw(OverlayCanvas& canvas) {
  // ButtonAt works from this stored size, so without it clicks would be tested against an older
  // picture size.
  Remember(canvas);
  const Layout l = LayoutFor(canvas.size());
  Backdrop(canvas, l.panel);
  const float line = l.panel.height * 0.1f;
  canvas.Text("Game services", {l.panel.x, l.panel.y + line * 0.4f, l.panel.width, line},
              line * 0.75f, kFrame);
  if (signedIn_) {
    canvas.Text("Signed in as", {l.panel.x, l.panel.y + line * 1.8f, l.panel.width, line},
                line * 0.5f, kSoft);
    canvas.Text(name_, l.nameField, l.nameField.height * 0.5f, kText);
    Button(canvas, l.secondary, "SIGN OUT", kSecondary);
    Button(canvas, l.primary, "OK", kPrimary);
    return;
  }
  canvas.Text("Sign in to keep your best score",
              {l.panel.x, l.panel.y + line * 1.6f, l.panel.width, line * 0.8f}, line * 0.45f,
              kSoft);
  canvas.Text("and achievements. Your name:",
              {l.panel.x, l.panel.y + line * 2.4f, l.panel.width, line * 0.8f}, line * 0.45f,
              kSoft);
  canvas.FillRect(l.nameField, kField);
  canvas.OutlineRect(l.nameField, kSoft, 2);
  const OverlayRect inner{l.nameField.x + l.nameField.width * 0.04f, l.nameField.y,
                          l.nameField.width * 0.92f, l.nameField.height};
  // A long name scrolls to its end, where the typing goes on.
  const float textHeight = l.nameField.height * 0.5f;
  const bool caret = caretClock_ < 0.5f;
  // The default name appears dimmed as a hint only; name_ stays empty, and Press puts the default
  // in when the player signs in.
  if (name_.empty())
    canvas.Text(std::string(kDefaultName) + (caret ? "|" : ""), inner, textHeight,
                {120, 126, 150, 255}, OverlayAlign::Left);
  else {
    // Room for the caret is kept whether or not it shows this moment.
    std::string shown = canvas.TailThatFits(name_ + "|", textHeight, inner.width);
    // The caret is the single byte at the end of the fitted text, so dropping it leaves the name
    // in the same place through both halves of the blink.
    if (!caret)
      shown.pop_back();
    canvas.Text(shown, inner, textHeight, kText, OverlayAlign::Left);
  }
  Button(canvas, l.secondary, "CANCEL", kSecondary);
  Button(canvas, l.primary, "SIGN IN", kPrimary);
}

// Gives 0 for the primary button, 1 for the secondary and -1 for neither. Press relies on these
// numbers, and OverlayClick never reports -1 as a click on a button.
int GameServicesSignInScreen::ButtonAt(Vector2 at) const {
  const Layout l = LayoutFor(size_);
  if (l.primary.Contains(at))
    return 0;
  if (l.secondary.Contains(at))
    return 1;
  return -1;
}

void GameServicesSignInScreen::PointerDown(Vector2 at) {
  click_.Down(ButtonAt(at));
}

// The release is passed on even when it misses both buttons, because Up also forgets the press.
void GameServicesSignInScreen::PointerUp(Vector2 at) {
  const int clicked = click_.Up(ButtonAt(at));
  if (clicked >= 0)
    Press(clicked);
}

void GameServicesSignInScreen::Press(int button) {
  // The screen closes before the answer goes out, so a handler may reopen it.
  Hide();
  // This is the mode chosen by Open, which decides what the two buttons mean: OK and SIGN OUT
  // here, SIGN IN and CANCEL below.
  if (signedIn_) {
    if (button == 0 && onKeep)
      onKeep();
    if (button == 1 && onSignOut)
      onSignOut();
    return;
  }
  if (button == 0 && onSignIn)
    onSignIn(name_.empty() ? kDefaultName : GameServicesStore::CleanName(name_));
  if (button == 1 && onCancel)
    onCancel();
}

void GameServicesSignInScreen::TextEntered(char32_t c) {
  // The limit counts characters, not bytes, so accented letters use up no more of it than plain
  // ones. Control characters and DEL are dropped, and the account view takes no typing.
  if (signedIn_ || c < 0x20 || c == 0x7f || CodePoints(name_) >= GameServicesStore::kMaxNameLength)
    return;
  AppendUtf8(name_, c);
}

void GameServicesSignInScreen::KeyPressed(OverlayKey key) {
  switch (key) {
    case OverlayKey::Enter:
      // Goes straight to the primary action, SIGN IN or OK, without the press and release a
      // pointer needs.
      Press(0);
      break;
    case OverlayKey::Escape:
      // Escape never signs anybody out: it leaves things as they were.
      Press(signedIn_ ? 0 : 1);
      break;
    case OverlayKey::Backspace:
      // In the account view the name is only displayed, so Backspace must not shorten it.
      if (!signedIn_)
        PopCodePoint(name_);
      break;
    case OverlayKey::Tab:
      break;
  }
}

// ---- the record screens ----

OverlayRect GameServicesRecordScreen::PanelFor(Vector2 size) const {
  return BigPanel(size);
}

OverlayRect GameServicesRecordScreen::CloseButtonFor(Vector2 size) const {
  // PanelFor is virtual, so the control follows the leaderboard's shorter panel as well as the
  // full-size one.
  return CloseUnder(PanelFor(size), size);
}

void GameServicesRecordScreen::PointerDown(Vector2 at) {
  click_.Down(CloseButtonFor(size_).Contains(at) ? 0 : -1);
}

void GameServicesRecordScreen::PointerUp(Vector2 at) {
  // Up runs for releases elsewhere too and clears the press, so a press dragged off CLOSE cannot
  // be completed by a later release.
  if (click_.Up(CloseButtonFor(size_).Contains(at) ? 0 : -1) == 0)
    Hide();
}

void GameServicesRecordScreen::KeyPressed(OverlayKey key) {
  if (key == OverlayKey::Escape || key == OverlayKey::Enter)
    Hide();
}

// ---- leaderboard ----

OverlayRect GameServicesLeaderboardScreen::PanelFor(Vector2 size) const {
  // Title, subtitle, one row per leaderboard and the close control.
  const float line = size.y * 0.05f;
  // An empty catalog still gets the height of one row, which keeps the panel from collapsing onto
  // its title.
  const float rows = static_cast<float>(std::max<std::size_t>(catalog_.leaderboards.size(), 1));
  // The 2.7 lines per board are the 2.4 row and 0.3 gap used in Draw, so change them together. At
  // a height of 1920 a line is 96, so one board gives 873.6; four boards just reach the cap of
  // 1651.2.
  const float height = std::min(size.y * 0.86f, line * (6.4f + rows * 2.7f));
  return {size.x * 0.06f, (size.y - height) / 2, size.x * 0.88f, height};
}

void GameServicesLeaderboardScreen::Draw(OverlayCanvas& canvas) {
  Remember(canvas);
  const Vector2 size = canvas.size();
  const OverlayRect panel = PanelFor(size);
  Backdrop(canvas, panel);
  const float line = size.y * 0.05f, pad = panel.width * 0.05f;
  float y = panel.y + line * 0.5f;
  canvas.Text("Leaderboards", {panel.x, y, panel.width, line}, line * 0.8f, kFrame);
  y += line * 1.1f;
  const std::string who = store_.playerName().empty() ? "Player" : store_.playerName();
  canvas.Text("Best scores of " + who, {panel.x, y, panel.width, line * 0.7f}, line * 0.45f, kSoft);
  y += line * 1.2f;
  for (const LeaderboardDefinition& board : catalog_.leaderboards) {
    const OverlayRect row{panel.x + pad, y, panel.width - 2 * pad, line * 2.4f};
    canvas.FillRect(row, kRow);
    canvas.Text(board.name, {row.x + pad * 0.5f, row.y, row.width * 0.6f, row.height * 0.5f},
                line * 0.5f, kText, OverlayAlign::Left);
    canvas.Text(
        "All time",
        {row.x + pad * 0.5f, row.y + row.height * 0.5f, row.width * 0.6f, row.height * 0.4f},
        line * 0.38f, kSoft, OverlayAlign::Left);
    // An empty result means no score was reported, which differs from a best of 0: that is printed
    // as a number.
    const auto best = store_.BestScore(board.id);
    canvas.Text(best ? std::to_string(*best) : "No score yet",
                {row.x + row.width * 0.45f, row.y, row.width * 0.5f, row.height},
                best ? line * 0.9f : line * 0.45f, best ? kFrame : kSoft, OverlayAlign::Right);
    y += row.height + line * 0.3f;
    if (y > panel.y + panel.height - line * 3)
      break;
  }
  Button(canvas, CloseButtonFor(size), "CLOSE", kSecondary);
}

// ---- achievements ----

void GameServicesAchievementsScreen::Draw(OverlayCanvas& canvas) {
  Remember(canvas);
  const Vector2 size = canvas.size();
  const OverlayRect panel = BigPanel(size);
  Backdrop(canvas, panel);
  const float line = size.y * 0.05f, pad = panel.width * 0.04f;
  float y = panel.y + line * 0.5f;
  canvas.Text("Achievements", {panel.x, y, panel.width, line}, line * 0.8f, kFrame);
  y += line * 1.1f;
  int unlocked = 0;
  // Counted in a pass of its own because the total is drawn above the rows.
  for (const AchievementDefinition& a : catalog_.achievements)
    unlocked += store_.Achievement(a.id).unlocked ? 1 : 0;
  canvas.Text(std::to_string(unlocked) + " of " + std::to_string(catalog_.achievements.size()) +
                  " unlocked",
              {panel.x, y, panel.width, line * 0.7f}, line * 0.45f, kSoft);
  y += line * 1.0f;
  const OverlayRect close = CloseButtonFor(size);
  const float room = close.y - y - line * 0.4f;
  // At least 1, so the division below is defined for an empty catalog.
  const std::size_t count = std::max<std::size_t>(catalog_.achievements.size(), 1);
  // Rows share the space above CLOSE, up to 2.1 lines each. The space is 12.4 lines, so five
  // achievements get the full 2.1, while eight get 12.4 / 8 - 0.15 = 1.4.
  const float rowHeight = std::min(line * 2.1f, room / count - line * 0.15f);
  for (const AchievementDefinition& a : catalog_.achievements) {
    const AchievementRecord record = store_.Achievement(a.id);
    const OverlayRect row{panel.x + pad, y, panel.width - 2 * pad, rowHeight};
    canvas.FillRect(row, kRow);
    if (record.unlocked)
      canvas.OutlineRect(row, kUnlocked, 2);
    const OverlayRect icon{row.x + pad * 0.5f, row.y + rowHeight * 0.1f, rowHeight * 0.8f,
                           rowHeight * 0.8f};
    // Without an icon its square stays blank, and the text still starts at the same place, so the
    // rows line up.
    if (!a.icon.empty())
      canvas.Sprite(
          a.icon, icon,
          record.unlocked ? OverlayColor{255, 255, 255, 255} : OverlayColor{70, 70, 80, 255});
    const float textX = icon.x + icon.width + pad * 0.6f;
    // Ends the text at 69 per cent of the row, where the status column begins, whatever width the
    // icon takes.
    const float textW = row.x + row.width * 0.69f - textX;
    canvas.Text(a.name, {textX, row.y + rowHeight * 0.08f, textW, rowHeight * 0.45f},
                rowHeight * 0.23f, record.unlocked ? kText : kSoft, OverlayAlign::Left);
    std::string detail = a.description;
    // The step count is shown only while it still matters, for example "(3/10)"; unlocked and
    // ordinary achievements show just the description.
    if (a.totalSteps > 0 && !record.unlocked)
      detail += " (" + std::to_string(record.steps) + "/" + std::to_string(a.totalSteps) + ")";
    canvas.Text(detail, {textX, row.y + rowHeight * 0.52f, textW, rowHeight * 0.4f},
                rowHeight * 0.17f, kSoft, OverlayAlign::Left);
    canvas.Text(record.unlocked ? "UNLOCKED" : "LOCKED",
                {row.x + row.width * 0.69f, row.y, row.width * 0.29f, rowHeight}, rowHeight * 0.17f,
                record.unlocked ? kUnlocked : kLocked, OverlayAlign::Right);
    y += rowHeight + line * 0.15f;
  }
  Button(canvas, close, "CLOSE", kSecondary);
}

}  // namespace eggfall
