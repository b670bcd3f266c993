#pragma once

#include <cstdint>
#include <vector>

namespace eggfall {

class Scene;
class SpriteRenderer;

/// The live sprite renderers of one scene, kept in draw order: sorting
/// order, then creation order among equals. Sprites join when they become
/// live and leave when they stop; the list re-sorts only when one joined or
/// a member's sorting order changed since the last sort.
class SpriteList {
 public:
  /// The list of `scene`, or null while nothing in it has ever been live.
  static SpriteList* Of(const Scene& scene);

  static void Join(SpriteRenderer& sprite);
  static void Leave(SpriteRenderer& sprite);

  /// The members in draw order.
  const std::vector<SpriteRenderer*>& Sorted();
  std::size_t size() const { return members_.size(); }
  /// How many times the list has been sorted (for tests and the benchmark).
  std::uint64_t sorts() const { return sorts_; }

 private:
  struct Member {
    SpriteRenderer* sprite;
    int order;  // the sorting order the list was last sorted by
  };
  std::vector<Member> members_;
  std::vector<SpriteRenderer*> sorted_;
  bool dirty_ = false;
  std::uint64_t sorts_ = 0;
};

}  // namespace eggfall
