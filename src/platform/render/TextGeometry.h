#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/TextLayout.h"

namespace eggfall {

class UiText;

/// The per-character mesh of the UiText on the same object, for effects that
/// move characters. The cycle each frame: `ForceMeshUpdate` rebuilds the
/// mesh from the label's text, the effect reads `characterInfo` and edits a
/// mesh's vertex array, then hands it back with `UpdateGeometry`; the label
/// draws what was handed back until the next rebuild.
///
/// Each character owns 4 vertices from `vertexIndex`: bottom left, top left,
/// top right, bottom right, in the label's pixels (origin at the label's
/// centre, y up). One font means one mesh (`materialReferenceIndex` 0).
/// Labels are laid out by the services' TextLayout, or the font-free
/// fallback when there is none.
class TextGeometry final : public ComponentBase<TextGeometry> {
 public:
  struct CharacterInfo {
    char32_t character = 0;
    bool isVisible = false;
    int vertexIndex = 0;
    int materialReferenceIndex = 0;
  };
  struct MeshInfo {
    std::vector<Vector3> vertices;
  };

  /// Rebuilds the mesh (working copy and drawn copy) from the label.
  void ForceMeshUpdate();
  int characterCount() const { return static_cast<int>(characters_.size()); }
  const CharacterInfo& characterInfo(int i) const { return characters_[i]; }
  int meshCount() const { return static_cast<int>(meshes_.size()); }
  /// The working copy of a mesh, for editing.
  MeshInfo& meshInfo(int i) { return meshes_[i]; }
  /// Hands `vertices` back as mesh `meshIndex`: the label draws them. A
  /// vertex array of the wrong length is refused (logged).
  void UpdateGeometry(const std::vector<Vector3>& vertices, int meshIndex);
  /// Hands every working mesh back.
  void UpdateVertexData();

  /// What the label draws, and the glyph pictures of its characters.
  const std::vector<Vector3>& drawnVertices(int meshIndex = 0) const { return drawn_[meshIndex]; }
  const std::vector<GlyphQuad>& glyphs() const { return glyphs_; }
  /// The size the characters were laid out at: the label's, or smaller for
  /// a label that fits its text to its box.
  float drawnFontSize() const { return drawnSize_; }
  /// Rebuilds only if the label's text, size or box changed since the last
  /// build (the renderer calls it before drawing).
  void EnsureBuilt();
  UiText* label() const;

 private:
  void RemapReferences(const CloneMap&) override {}

  std::vector<GlyphQuad> glyphs_;
  std::vector<CharacterInfo> characters_;
  std::vector<MeshInfo> meshes_;
  std::vector<std::vector<Vector3>> drawn_;
  std::string builtText_;
  float builtSize_ = -1;
  float drawnSize_ = 0;
  std::tuple<bool, float, int> builtFit_{false, 0.0f, 1};
  Vector2 builtBox_{};
  int builtAlign_ = -1;
  const TextLayout* builtWith_ = nullptr;
  int builtRevision_ = -1;
};

}  // namespace eggfall
