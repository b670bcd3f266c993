#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sf {
class Font;
}

namespace eggfall {

/// The game's font followed by fonts that draw what it has no glyph for
/// (other scripts, symbols, emoji), chosen per character: the first font of
/// the chain that has a glyph for a character draws it; a character none of
/// them has is drawn by the game's font (its empty box).
///
/// The fallbacks are Debian's fonts, found where their packages install
/// them (`SystemFallbacks`); a missing one is left out of the chain.
class FontChain {
 public:
  FontChain();
  ~FontChain();
  FontChain(const FontChain&) = delete;
  FontChain& operator=(const FontChain&) = delete;

  /// Adds the font file at `path` to the end of the chain; false (and the
  /// chain unchanged) when it cannot be read as a font.
  bool Add(const std::string& path);

  std::size_t size() const { return fonts_.size(); }
  bool empty() const { return fonts_.empty(); }
  const sf::Font& font(std::size_t index) const { return *fonts_[index].font; }
  /// The index of the font that draws `codepoint` (0 with an empty chain).
  std::size_t FontFor(char32_t codepoint) const;
  /// Whether the font at `index` has a glyph of its own for `codepoint`.
  bool Covers(std::size_t index, char32_t codepoint) const;

  /// The fallback fonts, in the order they are tried: CJK first (Droid
  /// Sans Fallback, fonts-droid-fallback), then symbols and emoji
  /// (Symbola, fonts-symbola).
  static const std::vector<std::string>& SystemFallbacks();

 private:
  struct Face;
  struct Entry {
    std::unique_ptr<sf::Font> font;
    std::unique_ptr<Face> face;
  };
  void* library_ = nullptr;
  std::vector<Entry> fonts_;
  mutable std::unordered_map<char32_t, std::size_t> chosen_;
};

}  // namespace eggfall
