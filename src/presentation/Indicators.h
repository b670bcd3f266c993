#pragma once

#include "platform/core/Component.h"

namespace eggfall {

class UiText;

/// A label that shows the score, the best score or the continue tickets.
/// Rewritten before its first frame, whenever it is enabled and on
/// `UpdateIndicator`; a best-score label also shows the best every frame
/// (the stored best, or the run's score once it has passed it), so a best
/// changed behind it (a login, a save read again) shows at once.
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
