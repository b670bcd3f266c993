#include "platform/EffectLifetime.h"

#include "platform/FrameTime.h"
#include "platform/GameObject.h"

namespace eggfall {

void EffectLifetime::OnFrame() {
  if (ended_)
    return;
  age_ += time().deltaTime;
  if (age_ < lifetime)
    return;
  ended_ = true;
  // An action may deactivate the object, which ends this component's turn;
  // the actions already ran by then, so nothing is skipped.
  GameObject& self = gameObject();
  for (std::size_t i = 0; i < onEnd.size(); ++i)
    if (onEnd[i])
      onEnd[i](self);
}

}  // namespace eggfall
