/*
 * Turns touch and mouse events into one press at a time: holder_ records who owns the press, and
 * moves and lifts from others are ignored while it lasts.
 */
#include "platform/render/browser/BrowserPointer.h"

namespace eggfall {

namespace {
constexpr long kNobody = -1;
constexpr long kMouse = -2;
}  // namespace

bool BrowserPointer::TouchDown(long finger, float x, float y) {
  if (holder_ != kNobody)
    return false;
  holder_ = finger;
  state_.Press(ToGame(x, y));
  return true;
}

bool BrowserPointer::TouchMove(long finger, float x, float y) {
  // Without the second test a finger numbered -1 or -2 would match the nobody or mouse mark.
  if (holder_ != finger || finger < 0)
    return false;
  state_.MoveTo(ToGame(x, y));
  return true;
}

bool BrowserPointer::TouchUp(long finger, float x, float y) {
  if (holder_ != finger || finger < 0)
    return false;
  state_.MoveTo(ToGame(x, y));
  state_.Release();
  holder_ = kNobody;
  return true;
}

void BrowserPointer::MouseDown(float x, float y) {
  if (holder_ != kNobody)
    return;
  holder_ = kMouse;
  state_.Press(ToGame(x, y));
}

void BrowserPointer::MouseMove(float x, float y) {
  if (holder_ == kNobody || holder_ == kMouse)
    state_.MoveTo(ToGame(x, y));
}

void BrowserPointer::MouseUp(float x, float y) {
  if (holder_ != kMouse)
    return;
  state_.MoveTo(ToGame(x, y));
  state_.Release();
  holder_ = kNobody;
}

// Clears the holder as well, so the finger's later lift changes nothing.
void BrowserPointer::ReleaseIfHeld() {
  if (state_.held())
    state_.Release();
  holder_ = kNobody;
}

}  // namespace eggfall
