#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eggfall {

/// A decoded picture made at run time (a downloaded profile picture), as
/// opposed to the named pictures of the asset registry. RGBA, 8 bits a
/// channel, rows from the top. Shared and never changed once made, so the
/// renderer can keep one texture per picture.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  /// The `w` by `h` square whose lower-left corner is pixel (`x`, `y`),
  /// counted from the picture's lower-left corner; clipped to the picture.
  /// Null when nothing of it lies inside.
  std::shared_ptr<const Picture> Region(int x, int y, int w, int h) const;
};

/// What a downloaded picture may weigh and measure before it is refused:
/// a bigger file or a bigger image would cost memory a profile picture has
/// no use for.
struct PictureLimits {
  std::size_t maxBytes = 2 * 1024 * 1024;
  int maxSide = 4096;
};

/// The outcome of decoding: a picture, or why there is none.
struct DecodedPicture {
  std::shared_ptr<const Picture> picture;
  std::string error;
};

/// Decodes a PNG or JPEG file held in memory. The size limits are checked on
/// the file and on the dimensions in its header before any pixel is decoded.
DecodedPicture DecodePicture(const std::vector<std::uint8_t>& bytes,
                             const PictureLimits& limits = {});

}  // namespace eggfall
