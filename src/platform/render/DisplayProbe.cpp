// Apart from the window code: Xlib's macros (None, Status, Bool) clash with
// the window library's names.
#include <X11/Xlib.h>

#include "platform/render/DesktopBackend.h"

namespace eggfall {

bool DesktopBackend::DisplayAvailable() {
  // The window library ends the process when it cannot reach the X server,
  // so ask first.
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace eggfall
