// The play field: main camera, catcher, ground strip, the falling-object
// templates, the event display and effects, and the spawner.
//
// World scale: the camera shows 20 world units from bottom to top
// (orthographic size 10, centred on the origin), so the steering limit at
// y 7.5 is the top eighth of the screen, objects appear at y 12 (a tenth of
// the screen above the top edge) and fall past the catcher at y -7.5; at 12.5
// to 40 units per second a drop takes between half a second and a second and
// a half. World x = 0 is the middle of the screen, so the mirrored aim under
// Drunky stays on screen.
//
// Sprite asset names this scene draws (pictures under assets/):
//   catcher             the catcher
//   field_back          the night sky behind the field
//   ground              the strip under the catcher
//   egg_white, egg_pink, egg_gold, egg_blue            egg pictures
//   egg_drunky_1, egg_drunky_2, egg_drunky_3           drunky egg pictures
//   bomb                the trap
//   egg_frozen          the frozen egg
//   egg_frenzy          the frenzy egg
//   explosion           where a trap is caught
//   fx_grow_down, fx_lazyness                          on the catcher
//   fx_bomb_rain, fx_bomb_strike, fx_grow_down_banner,
//   fx_lazyness_banner, fx_drunky_banner               announcement effects
//   fx_frenzy_left, fx_frenzy_right                    Egg Frenzy side effects
//   fx_drunky_in, fx_drunky_out                        Drunky's one-off effects
//   event_bar           the running event's bar
// Frost overlay: "frost", "frost_normals", "frost_shader".
#include <memory>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraShake.h"
#include "platform/render/SpriteAnimation.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextGeometry.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/FrostEffect.h"
#include "playfield/Obstacle.h"
#include "playfield/PlayerController.h"
#include "playfield/Spawner.h"
#include "presentation/CloseSceneObject.h"
#include "presentation/ExplosionController.h"
#include "presentation/TextEffect.h"
#include "presentation/Timer.h"
#include "scene/SceneRefs.h"
#include "scene/ScreenParts.h"

namespace eggfall {

namespace {
// Falling objects meet the catcher and the ground, never one another.
constexpr std::uint16_t kFieldLayer = 0x0001;
constexpr std::uint16_t kObstacleLayer = 0x0002;

constexpr float kCatcherY = -7.5f;
constexpr float kGroundY = -9.6f;

GameObject& Sprite(Scene& scene, const char* name, const char* sprite, Vector2 size, int order,
                   GameObject* parent = nullptr) {
  GameObject& o = scene.CreateObject(name, parent);
  auto& sr = o.AddComponent<SpriteRenderer>();
  sr.sprite = sprite;
  sr.size = size;
  sr.sortingOrder = order;
  return o;
}

GameObject& FallingTemplate(Scene& scene, const char* name, const char* sprite, ObstacleType type,
                            Vector2 size, float radius) {
  GameObject& o = Sprite(scene, name, sprite, size, 10);
  o.SetTag("Obstacle");
  o.AddComponent<Rigidbody2D>();
  auto& col = o.AddComponent<CircleCollider2D>();
  col.isTrigger = true;
  col.radius = radius;
  col.category = kObstacleLayer;
  col.mask = kFieldLayer;
  o.AddComponent<Obstacle>().obstacleType = type;
  // Templates wait inactive; pools and drops hand out active copies.
  o.SetActive(false);
  return o;
}

// A one-off effect template: each copy plays its clip (growing and fading)
// and then removes itself.
GameObject& OneShotTemplate(Scene& scene, const char* name, const char* sprite, Vector2 size,
                            float seconds, float endScale) {
  GameObject& o = Sprite(scene, name, sprite, size, 30);
  o.AddComponent<ExplosionController>();
  auto& clip = o.AddComponent<SpriteAnimation>();
  clip.length = seconds;
  clip.startScale = 0.6f;
  clip.endScale = endScale;
  clip.endAlpha = 0;
  clip.onEnd.push_back([](GameObject& self) {
    if (auto* explosion = self.GetComponent<ExplosionController>())
      explosion->DestroyExplosion();
  });
  o.SetActive(false);
  return o;
}

// An effect shown for a while that hides itself once played (it comes back
// the next time the code shows it).
void HideWhenPlayed(GameObject& effect, float seconds) {
  auto& clip = effect.AddComponent<SpriteAnimation>();
  clip.length = seconds;
  clip.endAlpha = 0.5f;
  clip.onEnd.push_back([](GameObject& self) { CloseSceneObject().DeactivateSceneObject(&self); });
}

// A label whose characters ripple (the text effect on `carrier`).
void Animate(UiText& label, GameObject& carrier) {
  auto& effect = carrier.AddComponent<TextEffect>();
  effect.textComponent = &label.gameObject().AddComponent<TextGeometry>();
  effect.effectType = TextEffect::EffectType::SWING;
}

GameObject& HiddenEffect(Scene& scene, const char* name, const char* sprite, Vector3 at,
                         Vector2 size, GameObject* parent = nullptr) {
  GameObject& o = Sprite(scene, name, sprite, size, 30, parent);
  o.transform().SetLocalPosition(at);
  o.SetActive(false);
  return o;
}

UiText& Label(Scene& scene, const char* name, GameObject& parent, Vector2 offset, float fontSize) {
  GameObject& o = scene.CreateObject(name, &parent);
  auto& rect = o.AddComponent<UiRect>();
  rect.anchor = {0.5f, 0.5f};
  rect.offset = offset;
  rect.size = {900, 140};
  auto& text = o.AddComponent<UiText>();
  text.fontSize = fontSize;
  return text;
}
}  // namespace

void BuildPlayfield(Scene& scene, SceneRefs& refs) {
  if (!scene.GetSystem<PhysicsSystem>())
    scene.AddSystem(std::make_unique<PhysicsSystem>());

  GameObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = 10;
  cameraObject.AddComponent<CameraShake>();
  auto& frost = cameraObject.AddComponent<FrostEffect>();
  refs.mainCamera = &camera;

  // The night sky behind everything, a little larger than the view so a
  // camera shake never shows its edge.
  Sprite(scene, "Backdrop", "field_back", {13, 23}, -100);

  GameObject& ground = Sprite(scene, "Ground", "ground", {30, 1}, 5);
  ground.SetTag("Ground");
  ground.transform().SetPosition({0, kGroundY, 0});
  auto& groundCol = ground.AddComponent<BoxCollider2D>();
  groundCol.size = {30, 1};
  groundCol.category = kFieldLayer;

  GameObject& player = Sprite(scene, "Player", "catcher", {3.0f, 1.5f}, 20);
  player.SetTag("Player");
  player.transform().SetPosition({0, kCatcherY, 0});
  player.transform().SetLocalScale({0.7f, 0.7f, 1});
  auto& playerCol = player.AddComponent<BoxCollider2D>();
  playerCol.isTrigger = true;
  playerCol.size = {2.8f, 0.9f};
  playerCol.offset = {0, 0.2f};
  playerCol.category = kFieldLayer;
  auto& controller = player.AddComponent<PlayerController>();
  controller.gameData = refs.gameData;
  // The catcher's own effects follow it by position, not by parenting, so
  // they keep their size while the catcher shrinks.
  controller.growDownEffect =
      &HiddenEffect(scene, "GrowDownAura", "fx_grow_down", {0, kCatcherY, 0}, {3, 2});
  controller.lazynessEffect =
      &HiddenEffect(scene, "LazynessAura", "fx_lazyness", {0, kCatcherY, 0}, {3, 2});
  // The game manager shows the catcher when a run starts.
  player.SetActive(false);
  refs.player = &player;

  GameObject& egg = FallingTemplate(scene, "Egg", "egg_white", ObstacleType::EGG, {1, 1.25f}, 0.5f);
  GameObject& trap = FallingTemplate(scene, "Trap", "bomb", ObstacleType::TRAP, {1.2f, 1.2f}, 0.5f);
  GameObject& frozenEgg =
      FallingTemplate(scene, "FrozenEgg", "egg_frozen", ObstacleType::FROZEN, {1.2f, 1.5f}, 0.6f);
  GameObject& frenzyEgg =
      FallingTemplate(scene, "FrenzyEgg", "egg_frenzy", ObstacleType::FRENZY, {1.2f, 1.5f}, 0.6f);
  GameObject& explosion =
      OneShotTemplate(scene, "Explosion", "explosion", {2.5f, 2.5f}, 0.6f, 1.3f);
  GameObject& drunkyIn = OneShotTemplate(scene, "DrunkyIn", "fx_drunky_in", {4, 4}, 1.0f, 1.6f);
  GameObject& drunkyOut = OneShotTemplate(scene, "DrunkyOut", "fx_drunky_out", {4, 4}, 1.0f, 1.6f);

  // The event display: the countdown (with the announced name) and the bar
  // of the running event. The countdown counts the three seconds the
  // announced event waits (3, 2, 1) and then hides itself.
  GameObject& display = scene.CreateObject("EventDisplay");
  display.AddComponent<UiRect>().size = {1080, 1920};
  GameObject& countdown = scene.CreateObject("EventCountdown", &display);
  countdown.AddComponent<UiRect>().size = {1080, 600};
  UiText& countdownLabel = Label(scene, "Seconds", countdown, {0, -40}, 160);
  countdownLabel.text = "3";
  UiText& eventName = Label(scene, "EventName", countdown, {0, 160}, 96);
  auto& countdownTimer = countdown.AddComponent<Timer>();
  countdownTimer.timer = 3;
  countdownTimer.timeText = &countdownLabel;
  countdownTimer.timeFormat = Timer::TimeFormats::SECONDS;
  Animate(countdownLabel, countdown);
  Animate(eventName, eventName.gameObject());
  countdown.SetActive(false);
  GameObject& bar = scene.CreateObject("EventBar", &display);
  auto& barRect = bar.AddComponent<UiRect>();
  barRect.anchor = {0.5f, 1};
  barRect.pivot = {0.5f, 1};
  // Hung under the game screen's top band, above the combo.
  barRect.offset = {0, -(kHudBandHeight + 12)};
  barRect.size = {900, 100};
  bar.AddComponent<UiImage>().sprite = "event_bar";
  UiText& barText = Label(scene, "EventBarText", bar, {0, 0}, 64);
  bar.SetActive(false);

  GameObject& spawnerObject = scene.CreateObject("Spawner");
  auto& spawner = spawnerObject.AddComponent<Spawner>();
  spawner.eventBar = &bar;
  spawner.eventBarText = &barText;
  spawner.eventNameText = &eventName;
  spawner.eventCountdown = &countdown;
  spawner.player = &player;
  spawner.eggPrefab = &egg;
  spawner.eggTypes = {"egg_white", "egg_pink", "egg_gold", "egg_blue"};
  spawner.trapPrefab = &trap;
  spawner.explosionEffect = &explosion;
  spawner.frozenEggPrefab = &frozenEgg;
  spawner.frostEffect = &frost;
  spawner.eggFrenzyPrefab = &frenzyEgg;
  spawner.eggFrenzyEffectLeft =
      &HiddenEffect(scene, "FrenzyLeft", "fx_frenzy_left", {-5, 0, 0}, {2, 20});
  spawner.eggFrenzyEffectRight =
      &HiddenEffect(scene, "FrenzyRight", "fx_frenzy_right", {5, 0, 0}, {2, 20});
  // The side effects mark the frenzy for as long as it lasts, tail included.
  HideWhenPlayed(*spawner.eggFrenzyEffectLeft, spawner.frenzyTime + 2.5f);
  HideWhenPlayed(*spawner.eggFrenzyEffectRight, spawner.frenzyTime + 2.5f);
  // The running event's banner: a strip the size of the game screen's top
  // band, which the wiring puts into that band (under the score and the
  // hearts, over the falling objects).
  GameObject& banners = scene.CreateObject("EventBanners");
  auto& bannersRect = banners.AddComponent<UiRect>();
  bannersRect.anchor = {0.5f, 1};
  bannersRect.pivot = {0.5f, 1};
  bannersRect.size = {1080, kHudBandHeight};
  auto banner = [&](const char* name, const char* sprite) {
    GameObject& o = scene.CreateObject(name, &banners);
    o.AddComponent<UiRect>().size = {1080, kHudBandHeight};
    o.AddComponent<UiImage>().sprite = sprite;
    o.SetActive(false);
    return &o;
  };
  spawner.bombRainEffect = banner("BombRainEffect", "fx_bomb_rain");
  spawner.bombStrikeEffect = banner("BombStrikeEffect", "fx_bomb_strike");
  spawner.growDownEffect = banner("GrowDownBanner", "fx_grow_down_banner");
  spawner.lazynessEffect = banner("LazynessBanner", "fx_lazyness_banner");
  spawner.drunkyEggTypes = {"egg_drunky_1", "egg_drunky_2", "egg_drunky_3"};
  spawner.drunkyEffect = banner("DrunkyBanner", "fx_drunky_banner");
  spawner.drunkyParticleEffect = &drunkyIn;
  spawner.drunkyParticleBackEffect = &drunkyOut;
  refs.spawner = &spawner;
}

}  // namespace eggfall
