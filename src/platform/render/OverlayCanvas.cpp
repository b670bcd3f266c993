#include "platform/render/OverlayCanvas.h"

namespace eggfall {

std::string OverlayCanvas::TailThatFits(const std::string& utf8, float pixelHeight,
                                        float width) const {
  if (TextWidth(utf8, pixelHeight) <= width)
    return utf8;
  // Character starts (not bytes inside one), from the front: the first
  // start whose tail fits gives the longest tail that does.
  std::size_t lo = 0, hi = utf8.size();
  auto start = [&](std::size_t at) {
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80)
      ++at;
    return at;
  };
  while (lo < hi) {
    const std::size_t mid = start((lo + hi) / 2);
    if (mid >= hi) {
      lo = hi;
      break;
    }
    if (TextWidth(utf8.substr(mid), pixelHeight) <= width)
      hi = mid;
    else
      lo = start(mid + 1);
  }
  return utf8.substr(start(lo));
}

}  // namespace eggfall
