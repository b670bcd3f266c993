#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Rect.hpp>
#include <SFML/Graphics/Shader.hpp>
#include <SFML/Graphics/Texture.hpp>

#include "platform/render/desktop/FontChain.h"

namespace eggfall {

class Log;

/// Where a sprite's pixels are: a texture and the rectangle of it to draw
/// (the whole of a picture of its own, or its place in the atlas).
struct SpriteRegion {
  const sf::Texture* texture = nullptr;
  sf::IntRect rect;
  /// True for the whole of the sprite's own picture, false for the atlas.
  bool own = false;
};

/// The one place that knows where the game's files are and loads them:
/// pictures "sprites/<name>.png", sounds "sounds/<name>.wav", shaders
/// "shaders/<name>.frag", the font "fonts/DejaVuSans-Bold.ttf", all under
/// the assets folder. Each asset loads once, on first use.
///
/// A missing or broken asset never stops the game. In strict mode (tests
/// and debug builds) each one is logged as an error and listed in
/// `failures()`, so a test sees it; otherwise it is logged once as a
/// warning and stands in as the loud magenta "missing" picture, silence,
/// or no shader.
///
/// The play field's sprites also come packed in one atlas,
/// "atlas/sprites.png" with its index "atlas/sprites.txt" (made by
/// assets/tools/make_atlas.py), so the renderer draws them in one batch. A
/// sprite the atlas does not hold is its own picture; a broken atlas is
/// logged like any broken asset and its sprites are their own pictures.
class AssetRegistry {
 public:
  AssetRegistry(std::string assetsDir, Log& log, bool strict);

  /// The picture, or the placeholder.
  const sf::Texture& Texture(const std::string& name);
  /// The same picture without its smaller copies (mipmaps), for drawing it
  /// at least at its own size: magnified, a picture only ever samples its
  /// full-size level, so it shows the same pixels either way, and a software
  /// rasteriser samples a picture without mipmaps much faster. Made on
  /// first use.
  const sf::Texture& FullSizeTexture(const std::string& name);
  /// True when every pixel of the picture is opaque (read once): drawn with
  /// alpha blending it replaces what is under it, so it can be drawn
  /// without blending.
  bool Opaque(const std::string& name);
  /// The sprite's place in the atlas, else the whole of its own picture.
  SpriteRegion Region(const std::string& name);
  /// The sound data, or null (silence).
  const sf::SoundBuffer* Sound(const std::string& name);
  /// The fragment shader, or null when missing or shaders are unavailable.
  sf::Shader* Shader(const std::string& name);
  /// The game's font followed by the fallback fonts found on the system,
  /// or null without the game's font (labels then draw as plain blocks).
  const FontChain* Fonts();
  /// The game's font alone, or null.
  const sf::Font* Font();

  const std::string& assetsDir() const { return dir_; }
  const std::set<std::string>& failures() const { return failures_; }
  /// Strict by default in debug builds.
  static bool DefaultStrict();

 private:
  void Fail(const std::string& what);
  void LoadAtlas();

  std::string dir_;
  Log* log_;
  bool strict_;
  std::map<std::string, std::unique_ptr<sf::Texture>> textures_;
  std::map<std::string, std::unique_ptr<sf::Texture>> fullSize_;
  std::map<std::string, bool> opaque_;
  std::map<std::string, std::unique_ptr<sf::SoundBuffer>> sounds_;
  std::map<std::string, std::unique_ptr<sf::Shader>> shaders_;
  std::unique_ptr<FontChain> fonts_;
  bool fontTried_ = false;
  std::unique_ptr<sf::Texture> placeholder_;
  std::set<std::string> failures_;
  bool atlasTried_ = false;
  std::unique_ptr<sf::Texture> atlas_;
  std::map<std::string, sf::IntRect> atlasRects_;
};

}  // namespace eggfall
