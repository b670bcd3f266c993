// The leaderboard screen's content: the panel that asks the game server for
// a page and the player's own line, the row template its rows are copied
// from, and the controls around it.
//
// Card (900 x 1500 reference pixels): title at the top, up to ten page rows
// below it, the player's own line above the close control. A status line
// says in words when the page is loading, empty or unavailable.
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/TextGeometry.h"
#include "platform/ui/UiVerticalList.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/TextEffect.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "scene/ScreenParts.h"
#include "scene/UiKit.h"
#include "server/LeaderboardManager.h"
#include "server/LeaderboardObject.h"
#include "server/LeaderboardUI.h"

namespace eggfall {

namespace {
constexpr Color kRankText{27, 31, 58, 255};
constexpr Color kStatusText{220, 228, 255, 255};
constexpr float kRowWidth = 820;
constexpr float kRowHeight = 84;
// The smallest a name in a row is drawn (the row's own is 42, the others 36).
constexpr float kSmallestName = 28;

TextEffect& Ripple(UiText& label) {
  auto& effect = label.gameObject().AddComponent<TextEffect>();
  effect.textComponent = label.gameObject().GetComponent<TextGeometry>();
  effect.effectType = TextEffect::EffectType::SWING;
  effect.strength = {0, 0};
  return effect;
}

// The row template: waits inactive at the scene's root; the panel copies it.
GameObject& RowTemplate(Scene& scene) {
  GameObject& row = scene.CreateObject("lbUserPrefab");
  row.SetTag("lbUser");
  auto& rect = row.AddComponent<UiRect>();
  rect.size = {kRowWidth, kRowHeight};
  auto& back = row.AddComponent<UiImage>();
  back.sprite = "row_back";

  UiImage& badge =
      uikit::Image(scene, "rankBack", row, "rank_silver", {0, 0.5f}, {48, 0}, {70, 70});
  UiText& rank =
      uikit::EffectLabel(scene, "rank", row, "", 32, {0, 0.5f}, {48, 0}, {70, 70}, kRankText);
  UiImage& pic = uikit::Image(scene, "pic", row, "icon_user", {0, 0.5f}, {134, 0}, {72, 72});
  (void)pic;
  // Each text keeps to its own column: a long name is cut short with an
  // ellipsis at a readable size, a long score or rank is drawn smaller.
  rank.fitWidth = true;
  UiText& name = uikit::EffectLabel(scene, "name", row, "", 36, {0, 0.5f}, {392, 0}, {386, 70});
  name.align = UiText::Align::Left;
  name.fitWidth = true;
  name.minFontSize = kSmallestName;
  UiText& score = uikit::EffectLabel(scene, "score", row, "", 36, {1, 0.5f}, {-160, 0}, {150, 70});
  score.align = UiText::Align::Right;
  score.fitWidth = true;
  // Right of the score, in a column of its own so scores stay aligned
  // whether or not a row carries the mark.
  UiImage& verified =
      uikit::Image(scene, "verified", row, "verified", {1, 0.5f}, {-44, 0}, {54, 54});

  auto& object = row.AddComponent<LeaderboardObject>();
  object.rankBackground = &badge;
  object.goldenRankSprite = "rank_gold";
  object.silverRankSprite = "rank_silver";
  object.defaultUserSprite = "icon_user";
  object.rowBackground = &back;
  object.ownRowSprite = "row_own";
  object.otherRowSprite = "row_back";
  object.verifiedMark = &verified.gameObject();
  object.nameEffect = &Ripple(name);
  object.scoreEffect = &Ripple(score);
  object.rankEffect = &Ripple(rank);
  row.SetActive(false);
  return row;
}
}  // namespace

LeaderboardUI& BuildLeaderboard(Scene& scene, GameObject& card, UI_Manager& ui, SceneRefs& refs) {
  GameObject& panel =
      uikit::Element(scene, "LeaderboardPanel", &card, {0.5f, 0.5f}, {0, 0}, {900, 1500});
  auto& board = panel.AddComponent<LeaderboardManager>();
  board.startPoint = 0;
  board.limitPoint = 10;
  board.lbUserPrefab = &RowTemplate(scene);

  GameObject& rows = uikit::Element(scene, "Rows", &panel, {0.5f, 0.5f}, {0, 95}, {kRowWidth, 900});
  rows.AddComponent<UiVerticalList>().rowHeight = kRowHeight;
  board.LBScreen = &rows;
  board.statusText = &uikit::Label(scene, "Status", panel, "", 44, {0.5f, 0.5f}, {0, 200},
                                   {820, 200}, kStatusText);
  // A sentence of its own: on two lines rather than past the card's edge.
  board.statusText->fitWidth = true;
  board.statusText->maxLines = 2;
  board.statusText->minFontSize = 34;

  uikit::Label(scene, "YouLabel", panel, "YOU", 34, {0.5f, 0}, {0, 370}, {820, 50}, kStatusText);
  GameObject& own = uikit::Element(scene, "OwnRow", &panel, {0.5f, 0}, {0, 285}, {kRowWidth, 100});
  own.AddComponent<UiVerticalList>().rowHeight = 100;
  board.UserScreen = &own;

  auto& controls = scene.CreateObject("LeaderboardUI").AddComponent<LeaderboardUI>();
  controls.MainMenu = ui.mainUI;
  controls.Leaderboard = ui.leaderboard;
  refs.leaderboardPanel = &panel;
  return controls;
}

}  // namespace eggfall
