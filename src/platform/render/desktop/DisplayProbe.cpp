// Apart from the window code: Xlib's macros (None, Status, Bool) clash with
// the window library's names.
#include <X11/Xlib.h>

#include "platform/render/desktop/DesktopBackend.h"

namespace eggfall {

bool DesktopBackend::DisplayAvailable() {
  // The window library ends the process when it cannot reach the X server,
  // so ask first.
  // The connection stays open: an X server that loses its last client
  // resets, and a window opened during the reset fails.
  static Display* const display = XOpenDisplay(nullptr);
  return display != nullptr;
}

}  // namespace eggfall
