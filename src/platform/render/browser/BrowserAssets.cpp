/*
 * Loads pictures, the sprite atlas and the font's bytes when first asked for and keeps the
 * results, so later calls only look them up. Region reads the atlas index once and turns to
 * Texture for a name the atlas lacks. Failures are kept too, as textures with id 0 or as empty
 * font bytes, so a missing file is not read again on every frame. The calls that upload textures
 * need a current GL context.
 */
#include "platform/render/browser/BrowserAssets.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/render/Picture.h"
#include "platform/storage/FileSystem.h"

namespace eggfall {

namespace {
// Pictures shown by path (avatars). Bounded: a long session of new paths
// must not grow without end.
constexpr std::size_t kMaxFilePictures = 64;

// Resets the handle after deleting it, so dropping an entry that never loaded does nothing.
void Drop(GlTexture& t) {
  if (t.id)
    glDeleteTextures(1, &t.id);
  t = {};
}
}  // namespace

BrowserAssets::BrowserAssets(std::string assetsDir, Log& log)
    : dir_(std::move(assetsDir)), log_(log) {}

// Made on first use: the GL context comes after the assets.
const GlTexture& BrowserAssets::Placeholder() {
  if (!placeholder_.id) {
    std::vector<std::uint8_t> magenta(16 * 16 * 4);
    for (std::size_t i = 0; i < magenta.size(); i += 4) {
      magenta[i] = 255;
      magenta[i + 1] = 0;
      magenta[i + 2] = 255;
      magenta[i + 3] = 255;
    }
    placeholder_ = UploadTexture(magenta.data(), 16, 16);
  }
  return placeholder_;
}

// ReadFile gives back an error when it fails, so a true result there means no bytes. `out` is left
// untouched on failure, and callers rely on its id staying 0.
bool BrowserAssets::Decode(const std::string& path, GlTexture& out) {
  std::string bytes;
  if (FileSystem::ReadFile(path, bytes, FileSystem::kMaxReadBytes))
    return false;
  // The game's own pictures: the atlas is the largest, well inside these.
  PictureLimits limits;
  limits.maxBytes = FileSystem::kMaxReadBytes;
  const DecodedPicture decoded =
      DecodePicture(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), limits);
  if (!decoded.picture)
    return false;
  out =
      UploadTexture(decoded.picture->rgba.data(), decoded.picture->width, decoded.picture->height);
  return true;
}

const GlTexture& BrowserAssets::Texture(const std::string& name) {
  // A kept id of 0 is an earlier failure: it gets the placeholder without a second warning.
  auto it = textures_.find(name);
  if (it != textures_.end())
    return it->second.id ? it->second : Placeholder();
  GlTexture t;
  if (!Decode(dir_ + "/sprites/" + name + ".png", t))
    log_.Warning("Missing picture sprites/" + name + ".png; showing the placeholder");
  // Stored even when decoding failed, so the next call finds the entry. Map entries stay in place,
  // so the returned reference survives later inserts.
  return (textures_[name] = t).id ? textures_[name] : Placeholder();
}

void BrowserAssets::LoadAtlas() {
  // Set before reading, so a failed atlas is not tried again for every sprite.
  atlasTried_ = true;
  std::ifstream in(dir_ + "/atlas/sprites.txt");
  GlTexture texture;
  if (!in || !Decode(dir_ + "/atlas/sprites.png", texture)) {
    log_.Warning("The sprite atlas could not be read; its sprites load one by one");
    return;
  }
  std::map<std::string, GlRegion> rects;
  std::string line;
  int number = 0;
  // Every line must be right: a wrong place would show the wrong picture,
  // so a bad index drops the whole atlas.
  while (std::getline(in, line)) {
    ++number;
    if (line.empty())
      continue;
    std::istringstream fields(line);
    std::string name, rest;
    long x = -1, y = -1, w = 0, h = 0;
    fields >> name >> x >> y >> w >> h;
    // The second read has to fail: a sixth field makes the line wrong. On an atlas 512 wide, x 480
    // with w 64 reaches 544 and is refused, as is a name listed twice.
    const bool read = !fields.fail() && !(fields >> rest);
    if (!read || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > texture.width ||
        y + h > texture.height ||
        !rects
             .emplace(name, GlRegion{nullptr, static_cast<int>(x), static_cast<int>(y),
                                     static_cast<int>(w), static_cast<int>(h)})
             .second) {
      log_.Warning("atlas/sprites.txt line " + std::to_string(number) +
                   " is wrong; the atlas is not used");
      Drop(texture);
      return;
    }
  }
  atlas_ = texture;
  // The regions must point at the member, since the local texture ends with this call.
  for (auto& [name, region] : rects)
    region.texture = &atlas_;
  atlasRects_ = std::move(rects);
}

GlRegion BrowserAssets::Region(const std::string& name) {
  if (!atlasTried_)
    LoadAtlas();
  if (auto it = atlasRects_.find(name); it != atlasRects_.end())
    return it->second;
  const GlTexture& own = Texture(name);
  return {&own, 0, 0, own.width, own.height};
}

// `picture` must not be null. Entries are keyed by address, and a new picture can get the address
// of a freed one, so a hit counts only if the weak pointer still leads to this same picture.
const GlTexture& BrowserAssets::PictureTexture(const std::shared_ptr<const Picture>& picture) {
  auto found = pictures_.find(picture.get());
  if (found != pictures_.end() && found->second.picture.lock() == picture)
    return found->second.texture;
  // A new picture: forget the textures of pictures nobody shows any more.
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->second.picture.expired()) {
      Drop(it->second.texture);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
  PictureEntry& entry = pictures_[picture.get()];
  Drop(entry.texture);
  entry.picture = picture;
  entry.texture = UploadTexture(picture->rgba.data(), picture->width, picture->height);
  return entry.texture;
}

// The 65th path empties the whole cache, so a returned pointer must not be kept across calls. An
// unreadable file gives null until such a clearing.
const GlTexture* BrowserAssets::FileTexture(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    if (files_.size() >= kMaxFilePictures) {
      for (auto& [name, texture] : files_)
        Drop(texture);
      files_.clear();
    }
    GlTexture t;
    Decode(path, t);
    it = files_.emplace(path, t).first;
  }
  return it->second.id ? &it->second : nullptr;
}

const std::vector<unsigned char>& BrowserAssets::FontBytes() {
  if (!fontTried_) {
    fontTried_ = true;
    std::string bytes;
    if (auto error = FileSystem::ReadFile(dir_ + "/fonts/DejaVuSans-Bold.ttf", bytes,
                                          FileSystem::kMaxReadBytes))
      log_.Warning("The font could not be read (" + *error + "); labels show as blocks");
    else
      font_.assign(bytes.begin(), bytes.end());
  }
  return font_;
}

}  // namespace eggfall
