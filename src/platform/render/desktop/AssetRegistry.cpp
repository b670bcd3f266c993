/*
 * Loads pictures, sounds, shaders and fonts on demand and keeps them for the registry's lifetime.
 * A lookup asks its own map first, then tries the disk, and stores a null entry on failure, so a
 * bad file is not read again. Load failures go through Fail, which feeds both the log and the set
 * of failures. FullSizeTexture and Opaque build on Texture by reading its pixels back, and Region
 * tries the atlas before falling back to Texture. Entries are not erased, so the references and
 * pointers handed out stay valid while the registry lives.
 */
#include "platform/render/desktop/AssetRegistry.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Shader.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"

namespace eggfall {

// The log is kept by address, so it must outlive the registry.
AssetRegistry::AssetRegistry(std::string assetsDir, Log& log, bool strict)
    : dir_(std::move(assetsDir)), log_(&log), strict_(strict) {}

// NDEBUG is the macro that switches assert off, so the answer is fixed when this code is compiled.
bool AssetRegistry::DefaultStrict() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

// The set doubles as the filter for repeats: an insert that finds the text already there ends the
// call, so each distinct text is logged once.
void AssetRegistry::Fail(const std::string& what) {
  if (!failures_.insert(what).second)
    return;
  if (strict_)
    log_->Error("Asset missing or broken: " + what);
  else
    log_->Warning("Asset missing or broken, shown as a placeholder: " + what);
}

const sf::Texture& AssetRegistry::Texture(const std::string& name) {
  auto it = textures_.find(name);
  if (it != textures_.end())
    return it->second ? *it->second : Texture("missing");
  const std::string path = dir_ + "/sprites/" + name + ".png";
  auto texture = std::make_unique<sf::Texture>();
  if (std::filesystem::exists(path) && texture->loadFromFile(path)) {
    texture->setSmooth(true);
    // Has to follow the load, because the smaller copies are built from the pixels the texture
    // holds at this moment.
    texture->generateMipmap();
    return *(textures_[name] = std::move(texture));
  }
  Fail("sprites/" + name + ".png");
  if (!placeholder_) {
    // Magenta and black squares: impossible to overlook.
    sf::Image image;
    image.create(8, 8);
    // Squares are 4 pixels wide: pixel (5, 2) gives 1 + 0, odd, so black; pixel (5, 6) gives 1 +
    // 1, even, so magenta.
    for (unsigned y = 0; y < 8; ++y)
      for (unsigned x = 0; x < 8; ++x)
        image.setPixel(x, y, ((x / 4 + y / 4) % 2) ? sf::Color::Black : sf::Color::Magenta);
    placeholder_ = std::make_unique<sf::Texture>();
    placeholder_->loadFromImage(image);
  }
  textures_[name] = nullptr;
  return *placeholder_;
}

const sf::Texture& AssetRegistry::FullSizeTexture(const std::string& name) {
  auto it = fullSize_.find(name);
  if (it != fullSize_.end())
    return *it->second;
  const sf::Texture& mipmapped = Texture(name);
  auto texture = std::make_unique<sf::Texture>();
  // A picture that does not load stays the placeholder, without mipmaps.
  if (!texture->loadFromImage(mipmapped.copyToImage()))
    return mipmapped;
  texture->setSmooth(mipmapped.isSmooth());
  texture->setRepeated(mipmapped.isRepeated());
  return *(fullSize_[name] = std::move(texture));
}

bool AssetRegistry::Opaque(const std::string& name) {
  auto it = opaque_.find(name);
  if (it != opaque_.end())
    return it->second;
  // Copies the pixels back from the graphics card, which is slow, hence the stored answer.
  const sf::Image image = Texture(name).copyToImage();
  const sf::Uint8* px = image.getPixelsPtr();
  const std::size_t count = static_cast<std::size_t>(image.getSize().x) * image.getSize().y;
  bool opaque = px != nullptr;
  // Pixels are four bytes, RGBA, so the alpha of pixel 2 is byte 11. The loop ends at the first
  // alpha below 255.
  for (std::size_t i = 0; opaque && i < count; ++i)
    opaque = px[i * 4 + 3] == 255;
  return opaque_[name] = opaque;
}

void AssetRegistry::LoadAtlas() {
  // Set before any work, so a failed atlas is not tried again on the next Region call.
  atlasTried_ = true;
  const std::string index = dir_ + "/atlas/sprites.txt";
  const std::string picture = dir_ + "/atlas/sprites.png";
  std::ifstream in(index);
  auto texture = std::make_unique<sf::Texture>();
  if (!in || !std::filesystem::exists(picture) || !texture->loadFromFile(picture)) {
    Fail(in ? "atlas/sprites.png" : "atlas/sprites.txt");
    return;
  }
  const sf::Vector2u size = texture->getSize();
  // Filled locally and moved into the member only after the last line passes, so a half-read index
  // never becomes visible to Region.
  std::map<std::string, sf::IntRect> rects;
  std::string line;
  int number = 0;
  // Every line must be right: a wrong place would show the wrong picture,
  // so a bad index drops the whole atlas.
  while (std::getline(in, line)) {
    // Blank lines count too, so the number in the message matches a text editor's.
    ++number;
    if (line.empty())
      continue;
    std::istringstream fields(line);
    std::string name, rest;
    long x = -1, y = -1, w = 0, h = 0;
    fields >> name >> x >> y >> w >> h;
    // Exactly five fields are accepted; a sixth makes the line bad.
    const bool read = !fields.fail() && !(fields >> rest);
    // The rectangle must lie inside the picture: in one 256 wide, x 240 with w 32 ends at 272 and
    // is refused. A name listed twice is refused too, as emplace does not insert it.
    if (!read || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > static_cast<long>(size.x) ||
        y + h > static_cast<long>(size.y) || !rects.emplace(name, sf::IntRect(x, y, w, h)).second) {
      Fail("atlas/sprites.txt line " + std::to_string(number));
      return;
    }
  }
  texture->setSmooth(true);
  texture->generateMipmap();
  atlas_ = std::move(texture);
  atlasRects_ = std::move(rects);
}

SpriteRegion AssetRegistry::Region(const std::string& name) {
  if (!atlasTried_)
    LoadAtlas();
  if (auto it = atlasRects_.find(name); it != atlasRects_.end())
    return {atlas_.get(), it->second};
  // Also reached after a failed atlas load, since the rectangles are then empty.
  const sf::Texture& own = Texture(name);
  const sf::Vector2u size = own.getSize();
  return {&own, sf::IntRect(0, 0, static_cast<int>(size.x), static_cast<int>(size.y)), true};
}

const sf::SoundBuffer* AssetRegistry::Sound(const std::string& name) {
  auto it = sounds_.find(name);
  if (it != sounds_.end())
    return it->second.get();
  const std::string path = dir_ + "/sounds/" + name + ".wav";
  auto buffer = std::make_unique<sf::SoundBuffer>();
  if (std::filesystem::exists(path) && buffer->loadFromFile(path))
    return (sounds_[name] = std::move(buffer)).get();
  Fail("sounds/" + name + ".wav");
  sounds_[name] = nullptr;
  return nullptr;
}

sf::Shader* AssetRegistry::Shader(const std::string& name) {
  auto it = shaders_.find(name);
  if (it != shaders_.end())
    return it->second.get();
  const std::string path = dir_ + "/shaders/" + name + ".frag";
  auto shader = std::make_unique<sf::Shader>();
  // Logged directly and not through Fail, so a display without shaders adds nothing to the
  // failures, even in strict mode.
  if (!sf::Shader::isAvailable()) {
    log_->Warning("Shaders are not available on this display; " + name + " is skipped");
    shaders_[name] = nullptr;
    return nullptr;
  }
  if (std::filesystem::exists(path) && shader->loadFromFile(path, sf::Shader::Fragment))
    return (shaders_[name] = std::move(shader)).get();
  Fail("shaders/" + name + ".frag");
  shaders_[name] = nullptr;
  return nullptr;
}

const FontChain* AssetRegistry::Fonts() {
  // A flag is needed because a null chain alone could mean either not tried yet or failed.
  if (!fontTried_) {
    fontTried_ = true;
    const std::string path = dir_ + "/fonts/DejaVuSans-Bold.ttf";
    auto fonts = std::make_unique<FontChain>();
    if (std::filesystem::exists(path) && fonts->Add(path)) {
      // The game's font is already in the chain here, which keeps it at index 0, where Font
      // expects it. A missing fallback only warns and the chain is still used.
      for (const std::string& fallback : FontChain::SystemFallbacks())
        if (!fonts->Add(fallback))
          log_->Warning("Fallback font " + fallback +
                        " is missing; text its glyphs would draw shows boxes");
      fonts_ = std::move(fonts);
    } else {
      Fail("fonts/DejaVuSans-Bold.ttf");
    }
  }
  return fonts_.get();
}

const sf::Font* AssetRegistry::Font() {
  const FontChain* fonts = Fonts();
  return fonts ? &fonts->font(0) : nullptr;
}

}  // namespace eggfall
