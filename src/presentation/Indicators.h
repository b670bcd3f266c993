#pragma once

#include "platform/core/Component.h"

namespace eggfall {

class UiText;

/// A label that shows the score, the best score or the continue tickets.
/// Rewritten before its first frame, whenever it is enabled and on
/// `UpdateIndicator`; a best-score label also follows a score that passes
/// the best every frame.
class Indicators final : public ComponentBase<Indicators> {
 public:
  enum class IndicatorType { SCORE = 0, HIGHSCORE = 1, TICKET = 2 };

  IndicatorType indicatorType = IndicatorType::SCORE;
  /// Replaced at creation by the label on this component's own object.
  UiText* indicatorText = nullptr;

  void UpdateIndicator();

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void RemapReferences(const CloneMap&) override {}
};

}  // namespace eggfall
