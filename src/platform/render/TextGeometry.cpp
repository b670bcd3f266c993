/*
 * Keeps a label's characters as editable vertices. A build lays the text out into glyphs_, derives
 * characters_ and the working meshes_ from them, and copies those to drawn_. Effects edit the
 * working copy and hand it back, while EnsureBuilt compares the recorded inputs with the label's
 * current ones to decide whether a new build is due.
 */
#include "platform/render/TextGeometry.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall {

UiText* TextGeometry::label() const {
  return gameObject().GetComponent<UiText>();
}

void TextGeometry::ForceMeshUpdate() {
  const TextLayout* layout = services().textLayout;
  const TextLayout fallback;  // the font-free layout, stateless
  const TextLayout& use = layout ? *layout : fallback;
  UiText* text = label();
  Vector2 box{};
  if (const UiRect* rect = gameObject().GetComponent<UiRect>())
    box = rect->size;
  // The built values record every input of this build. An input added to the layout must be
  // recorded here and compared in EnsureBuilt, or the label goes stale when it changes.
  builtText_ = text ? text->text : std::string();
  builtSize_ = text ? text->fontSize : 0;
  builtAlign_ = text ? static_cast<int>(text->align) : 0;
  builtFit_ = text ? std::tuple{text->fitWidth, text->minFontSize, text->maxLines}
                   : std::tuple{false, 0.0f, 1};
  builtBox_ = box;
  builtWith_ = layout;
  builtRevision_ = use.revision();
  // A label that must fit its box is laid out as it fits: smaller, or cut
  // short, so the characters an effect moves are the ones drawn.
  drawnSize_ = builtSize_;
  std::string shown = builtText_;
  if (text && text->fitWidth && box.x > 0) {
    TextLayout::Fitted fitted =
        use.Fit(builtText_, builtSize_, text->minFontSize, box.x, text->maxLines, text->align);
    shown = std::move(fitted.text);
    drawnSize_ = fitted.fontSize;
  }
  use.Layout(shown, drawnSize_, text ? text->align : UiText::Align::Center, box, glyphs_);

  characters_.resize(glyphs_.size());
  // Character 3 starts at vertex 12. Invisible characters own four vertices as well, which keeps
  // the indices in step with glyphs_.
  for (std::size_t i = 0; i < glyphs_.size(); ++i)
    characters_[i] = {glyphs_[i].codepoint, glyphs_[i].visible, static_cast<int>(i * 4), 0};
  meshes_.resize(1);
  GlyphCorners(glyphs_, meshes_[0].vertices);
  // Starting from the fresh mesh discards whatever an effect handed back earlier.
  drawn_.assign(1, meshes_[0].vertices);
}

void TextGeometry::UpdateGeometry(const std::vector<Vector3>& vertices, int meshIndex) {
  // The index tests come first because they guard drawn_[meshIndex]. Before the first build there
  // are no meshes, so every call is refused.
  if (meshIndex < 0 || meshIndex >= meshCount() || vertices.size() != drawn_[meshIndex].size()) {
    log().Warning("Text mesh " + std::to_string(meshIndex) + " refused on " + gameObject().name() +
                  ": " + std::to_string(vertices.size()) + " vertices");
    return;
  }
  drawn_[meshIndex] = vertices;
}

// Copies the working meshes over the drawn ones; later edits to a working mesh show only after
// another hand-back.
void TextGeometry::UpdateVertexData() {
  for (int i = 0; i < meshCount(); ++i)
    drawn_[i] = meshes_[i].vertices;
}

void TextGeometry::EnsureBuilt() {
  UiText* text = label();
  Vector2 box{};
  if (const UiRect* rect = gameObject().GetComponent<UiRect>())
    box = rect->size;
  // The layout pointer is compared before its revision is read, so only the layout currently in
  // use is dereferenced. Vertices moved by an effect are not compared and therefore survive.
  // Without a label this is false and each call rebuilds.
  const bool same = text && builtSize_ == text->fontSize && builtText_ == text->text &&
                    builtFit_ == std::tuple{text->fitWidth, text->minFontSize, text->maxLines} &&
                    builtAlign_ == static_cast<int>(text->align) && builtBox_ == box &&
                    builtWith_ == services().textLayout &&
                    builtRevision_ == (builtWith_ ? builtWith_->revision() : 0);
  if (!same || drawn_.empty())
    ForceMeshUpdate();
}

}  // namespace eggfall
