// The overlays' text fields with more typed than they can show: each one
// shows the end of its text, where the typing goes on, at its usual size,
// and its caret inside the field; a shared link's description shows whole
// on its lines. A canvas that measures every character
// alike records what the fields hand it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gameservices/GameServicesScreens.h"
#include "platform/render/OverlayCanvas.h"
#include "platform/social/SocialDialogOverlay.h"
#include "platform/social/SocialSignInOverlay.h"
#include "platform/storage/Settings.h"

namespace eggfall {
namespace {

// Drawing only appends to `texts` and `fills` and nothing clears them, so a canvas holds one frame
// only if it is drawn on once. Outlines, sprites and pictures leave no record.
class MeasuringCanvas final : public OverlayCanvas {
 public:
  struct Drawn {
    std::string text;
    OverlayRect rect;
    float height;
  };
  using OverlayCanvas::OverlayCanvas;
  std::vector<Drawn> texts;
  std::vector<OverlayRect> fills;

  // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: the two
  // bytes C3 A9 count as one.
  static std::size_t Characters(const std::string& s) {
    std::size_t n = 0;
    for (char c : s)
      n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
  }
  void FillRect(const OverlayRect& rect, OverlayColor) override { fills.push_back(rect); }
  void OutlineRect(const OverlayRect&, OverlayColor, float) override {}
  void Text(const std::string& utf8, const OverlayRect& rect, float pixelHeight, OverlayColor,
            OverlayAlign) override {
    texts.push_back({utf8, rect, pixelHeight});
  }
  float TextWidth(const std::string& utf8, float pixelHeight) const override {
    // Twenty characters at a height of 10 measure 120. The width shrinks with the height, so a
    // field could also make long text fit by drawing it smaller, which is why the height is
    // checked as well.
    return static_cast<float>(Characters(utf8)) * pixelHeight * 0.6f;
  }
  void Sprite(const std::string&, const OverlayRect&, OverlayColor) override {}
  void Picture(const std::string&, const OverlayRect&) override {}

  // The text drawn inside `field`.
  const Drawn* In(const OverlayRect& field) const {
    // Returns the first text, in drawing order, whose whole rectangle lies in the field, or null.
    // The 0.01 allows for float rounding. The pointer goes into `texts`, so another Text call may
    // leave it dangling.
    for (const Drawn& d : texts)
      if (d.rect.x >= field.x && d.rect.x + d.rect.width <= field.x + field.width + 0.01f &&
          d.rect.y >= field.y - 0.01f && d.rect.y + d.rect.height <= field.y + field.height + 0.01f)
        return &d;
    return nullptr;
  }
};

bool EndsWith(const std::string& s, const std::string& end) {
  // The size test must come first: with a longer `end` the unsigned subtraction would wrap around.
  // An empty `end` matches any string.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void Type(Overlay& overlay, const std::string& ascii) {
  // Sends one event per byte, so the text has to be ASCII; a longer UTF-8 sequence would arrive as
  // separate wrong characters.
  for (char c : ascii)
    overlay.TextEntered(static_cast<char32_t>(c));
}

// What every field must do with `typed` in it.
void ExpectScrolledToTheEnd(const MeasuringCanvas& canvas, const OverlayRect& field,
                            const std::string& typed, float usualHeight) {
  const MeasuringCanvas::Drawn* drawn = canvas.In(field);
  // A failed ASSERT leaves only this helper, and the calling test runs on.
  ASSERT_NE(drawn, nullptr) << "no text in the field";
  std::string shown = drawn->text;
  if (!shown.empty() && shown.back() == '|')  // a caret drawn as text
    shown.pop_back();
  // The minimum of 8 is needed because an empty or very short string would pass as the end of
  // nearly anything.
  EXPECT_TRUE(EndsWith(typed, shown) && shown.size() >= 8) << "shows \"" << shown << "\"";
  // Measures the text as drawn, with a '|' caret if there is one, since the caret takes up room
  // too.
  EXPECT_LE(canvas.TextWidth(drawn->text, drawn->height), drawn->rect.width)
      << "the real canvas would cut \"" << drawn->text << "\" at its end";
  EXPECT_GE(drawn->height, usualHeight * 0.99f) << "drawn smaller instead";
}

TEST(TextFieldsTest, TheSocialSignInsNameFieldsScrollToTheirEnd) {
  SocialSignInOverlay screen;
  screen.Open({"public_profile", "email"}, "", "", [](const SocialSignInOverlay::Answer&) {});
  const std::string first = "Maximiliana Wolfeschlegelsteine";
  // Typed without choosing a field first, so the screen has to open with the first name taking the
  // input.
  Type(screen, first);
  MeasuringCanvas canvas({540, 960});
  screen.Draw(canvas);
  const OverlayRect field = screen.LayoutFor({540, 960}).controls[SocialSignInOverlay::kFirstField];
  // Guards the test itself: 31 characters at 0.4 of the field's height measure 7.44 field heights,
  // so a field wider than that would never need to scroll.
  ASSERT_GT(canvas.TextWidth(first, field.height * 0.4f), field.width) << "typed too little";
  const MeasuringCanvas::Drawn* drawn = canvas.In(field);
  ASSERT_NE(drawn, nullptr);
  ExpectScrolledToTheEnd(canvas, field, first, drawn->height);
  // The caret: a thin bar right of the text, inside the field.
  bool caret = false;
  // One matching fill is enough. With the text overflowing, its end and so the caret belong in the
  // right half; a caret left at the start of the field would not count.
  for (const OverlayRect& r : canvas.fills)
    caret |=
        r.width < 5 && r.x > field.x + field.width / 2 && r.x + r.width <= field.x + field.width;
  EXPECT_TRUE(caret);
}

TEST(TextFieldsTest, TheShareDialogsMessageScrollsToItsEnd) {
  SocialDialogOverlay dialog;
  dialog.OpenShare("Eggfall", "A game", "https://eggfall.example/play",
                   [](const SocialDialogOverlay::Answer&) {});
  std::string message;
  // The loop may overshoot by part of a phrase; the resize then cuts the message to exactly the
  // limit, the longest case the dialog has to show.
  while (message.size() < SocialDialogOverlay::kMaxMessageChars)
    message += "catch eggs ";
  message.resize(SocialDialogOverlay::kMaxMessageChars);
  Type(dialog, message);
  MeasuringCanvas canvas({540, 960});
  dialog.Draw(canvas);
  const OverlayRect field = dialog.LayoutFor({540, 960}).message;
  const MeasuringCanvas::Drawn* drawn = canvas.In(field);
  ASSERT_NE(drawn, nullptr);
  // Compares with the message the dialog kept, not with the local string that was typed.
  ExpectScrolledToTheEnd(canvas, field, dialog.message(), drawn->height);
}

TEST(TextFieldsTest, TheShareDialogShowsTheWholeDescriptionOnItsLines) {
  SocialDialogOverlay dialog;
  // Taken from default settings, so the test follows the text configured there instead of a copy
  // of it.
  const std::string description = Settings().shareDescription;
  dialog.OpenShare("Eggfall", description, "https://eggfall.example/play",
                   [](const SocialDialogOverlay::Answer&) {});
  MeasuringCanvas canvas({540, 960});
  dialog.Draw(canvas);
  std::string joined;
  int lines = 0;
  // A drawn text counts as a line of the description if it occurs in it; the minimum of 4 bytes
  // keeps out short strings that occur there by chance. The space put between lines stands for the
  // one lost at each break, so the equality below also catches lost, repeated or reordered words.
  for (const MeasuringCanvas::Drawn& d : canvas.texts)
    if (d.text.size() >= 4 && description.find(d.text) != std::string::npos) {
      joined += (joined.empty() ? "" : " ") + d.text;
      ++lines;
      EXPECT_LE(canvas.TextWidth(d.text, d.height), d.rect.width) << "cut: " << d.text;
    }
  EXPECT_EQ(joined, description);
  // Two lines or more show that the text really had to be wrapped.
  EXPECT_GE(lines, 2);
}

TEST(TextFieldsTest, TheGameServicesNameFieldScrollsToItsEnd) {
  GameServicesSignInScreen screen;
  screen.Open("", false);
  const std::string name = "WWWWWWWWWWWWWWWWWWWWWWWW";  // the longest name it takes
  Type(screen, name);
  // The same screen with the same name is drawn at both sizes, each on a new canvas so that `In`
  // cannot find a text from the other size.
  for (const Vector2 size : {Vector2{540, 960}, Vector2{360, 640}}) {
    MeasuringCanvas canvas(size);
    screen.Draw(canvas);
    const OverlayRect field = GameServicesSignInScreen::LayoutFor(size).nameField;
    // The usual height is half the field's here, so with the 1% allowance the text must be at
    // least 0.495 of the field's height.
    ExpectScrolledToTheEnd(canvas, field, screen.name(), field.height * 0.5f);
  }
}

}  // namespace
}  // namespace eggfall
