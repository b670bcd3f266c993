#include "platform/render/desktop/FontChain.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <SFML/Graphics/Font.hpp>

namespace eggfall {

// SFML draws with its own FreeType face of each file and cannot say whether
// a font has a glyph (a missing one comes back as the font's empty box), so
// the chain keeps a face of its own per font for asking.
struct FontChain::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face)
      FT_Done_Face(face);
  }
};

FontChain::FontChain() {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0)
    library_ = library;
}

FontChain::~FontChain() {
  fonts_.clear();  // the faces go before their library
  if (library_)
    FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool FontChain::Add(const std::string& path) {
  if (!library_)
    return false;
  auto face = std::make_unique<Face>();
  if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face->face) != 0) {
    face->face = nullptr;
    return false;
  }
  auto font = std::make_unique<sf::Font>();
  if (!font->loadFromFile(path))
    return false;
  fonts_.push_back({std::move(font), std::move(face)});
  chosen_.clear();
  return true;
}

bool FontChain::Covers(std::size_t index, char32_t codepoint) const {
  return index < fonts_.size() && fonts_[index].face->face &&
         FT_Get_Char_Index(fonts_[index].face->face, codepoint) != 0;
}

std::size_t FontChain::FontFor(char32_t codepoint) const {
  // Spaces, line breaks and the like keep the game font's measures.
  if (codepoint < 0x80 || fonts_.size() < 2)
    return 0;
  if (auto it = chosen_.find(codepoint); it != chosen_.end())
    return it->second;
  std::size_t use = 0;
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (Covers(i, codepoint)) {
      use = i;
      break;
    }
  // Bounded: a long session of names in many scripts must not grow it
  // without end.
  if (chosen_.size() >= 4096)
    chosen_.clear();
  chosen_.emplace(codepoint, use);
  return use;
}

const std::vector<std::string>& FontChain::SystemFallbacks() {
  static const std::vector<std::string> paths = {
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
      "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
  };
  return paths;
}

}  // namespace eggfall
