/*
 * Turns SFML mouse and touch events into calls on one shared pointer state, with positions
 * converted from window pixels to game pixels. SetArea has to run again whenever the picture moves
 * or changes size, since later conversions use the stored area.
 */
#include "platform/render/desktop/DesktopPointer.h"

#include <SFML/Window/Event.hpp>

namespace eggfall {

void DesktopPointer::SetArea(float left, float top, float width, float height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

// Subtracting from the height flips y: with top 20 and height 640, window y 20 gives 640 and
// window y 660 gives 0. Nothing is clamped, so a point in the letterbox bars comes out below 0 or
// beyond the picture's size.
Vector2 DesktopPointer::ToGame(float windowX, float windowY) const {
  return {windowX - left_, height_ - (windowY - top_)};
}

void DesktopPointer::Handle(const sf::Event& event) {
  switch (event.type) {
    case sf::Event::MouseButtonPressed:
      if (event.mouseButton.button == sf::Mouse::Left)
        state_.Press(ToGame(static_cast<float>(event.mouseButton.x),
                            static_cast<float>(event.mouseButton.y)));
      break;
    case sf::Event::MouseButtonReleased:
      if (event.mouseButton.button == sf::Mouse::Left) {
        // Move first, so the release is reported where the button came up, not at the last move
        // event.
        state_.MoveTo(ToGame(static_cast<float>(event.mouseButton.x),
                             static_cast<float>(event.mouseButton.y)));
        state_.Release();
      }
      break;
    case sf::Event::MouseMoved:
      state_.MoveTo(
          ToGame(static_cast<float>(event.mouseMove.x), static_cast<float>(event.mouseMove.y)));
      break;
    case sf::Event::TouchBegan:
      if (event.touch.finger == 0)
        state_.Press(ToGame(static_cast<float>(event.touch.x), static_cast<float>(event.touch.y)));
      break;
    case sf::Event::TouchMoved:
      if (event.touch.finger == 0)
        state_.MoveTo(ToGame(static_cast<float>(event.touch.x), static_cast<float>(event.touch.y)));
      break;
    case sf::Event::TouchEnded:
      if (event.touch.finger == 0) {
        state_.MoveTo(ToGame(static_cast<float>(event.touch.x), static_cast<float>(event.touch.y)));
        state_.Release();
      }
      break;
    case sf::Event::MouseLeft:
      // A drag that leaves the window lets go, as a finger leaving the glass.
      state_.Release();
      break;
    default:
      break;
  }
}

}  // namespace eggfall
