#pragma once

#include "platform/core/Component.h"

namespace eggfall {

/// The game's advertisements: rewarded continues and head starts, the
/// interstitial after a run, the banner.
///
/// For now the game has no ads network behind it, so no ad is ever loaded and
/// nothing is shown; the operations keep their meaning for when one is.
class AdManager final : public ComponentBase<AdManager> {
 public:
  /// The live instance, or null.
  static AdManager* Instance;

  /// Shows the interstitial when a draw from 0 to `showChance` − 1 comes up 0
  /// (always for 0 or 1) and one is loaded.
  void ShowInterstitialAd(int showChance);
  /// True while an interstitial is loaded and ready to show.
  bool interstitialLoaded() const { return false; }

 private:
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace eggfall
