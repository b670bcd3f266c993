#pragma once

#include <memory>
#include <utility>

namespace eggfall {

/// Lets a callback that may outlive its owner (an SDK completion, say) find
/// out whether the owner is still there. A member of the owner; a copy of
/// the owner gets a life of its own.
class LifeToken {
 public:
  LifeToken() : life_(std::make_shared<char>(0)) {}
  LifeToken(const LifeToken&) : LifeToken() {}
  LifeToken& operator=(const LifeToken&) { return *this; }

  /// `fn` wrapped so that it does nothing once the owner is gone.
  template <class F>
  auto Guard(F fn) const {
    return [life = std::weak_ptr<char>(life_), fn = std::move(fn)](auto&&... args) mutable {
      if (!life.expired())
        fn(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::shared_ptr<char> life_;
};

}  // namespace eggfall
