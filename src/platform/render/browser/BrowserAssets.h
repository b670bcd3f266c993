#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/browser/GlBatch.h"

namespace eggfall {

class Log;
struct Picture;

/// Where a sprite's pixels are on the GL context: its texture and the
/// texel rectangle to draw.
struct GlRegion {
  const GlTexture* texture = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
};

/// The browser's loader of the game's files, from the assets folder the
/// page preloads: pictures "sprites/<name>.png" (decoded with stb_image),
/// the atlas "atlas/sprites.png" with its index "atlas/sprites.txt", and
/// the font's bytes. Each loads once, on first use. A missing or broken one
/// is logged once and stands in as the magenta "missing" picture; a broken
/// atlas index drops the atlas, whose sprites are then their own pictures.
class BrowserAssets {
 public:
  BrowserAssets(std::string assetsDir, Log& log);

  const GlTexture& Texture(const std::string& name);
  /// The sprite's place in the atlas, else the whole of its own picture.
  GlRegion Region(const std::string& name);
  /// The texture of a picture made at run time (an avatar), made on first
  /// use and dropped once the picture is gone.
  const GlTexture& PictureTexture(const std::shared_ptr<const Picture>& picture);
  /// A picture file (a downloaded avatar), null when it cannot be read.
  const GlTexture* FileTexture(const std::string& path);
  /// The font file's bytes, empty when missing.
  const std::vector<unsigned char>& FontBytes();

  const std::string& assetsDir() const { return dir_; }

 private:
  void LoadAtlas();
  const GlTexture& Placeholder();
  bool Decode(const std::string& path, GlTexture& out);

  std::string dir_;
  Log& log_;
  std::map<std::string, GlTexture> textures_;
  GlTexture placeholder_;
  bool atlasTried_ = false;
  GlTexture atlas_;
  std::map<std::string, GlRegion> atlasRects_;
  struct PictureEntry {
    std::weak_ptr<const Picture> picture;
    GlTexture texture;
  };
  std::unordered_map<const Picture*, PictureEntry> pictures_;
  std::map<std::string, GlTexture> files_;
  bool fontTried_ = false;
  std::vector<unsigned char> font_;
};

}  // namespace eggfall
