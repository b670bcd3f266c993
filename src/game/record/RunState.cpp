/*
 * Reduces the state of play to one SHA-256 hex string by feeding values to a StateWriter in a
 * fixed order: clock, game manager, spawner and catcher, then the falling obstacles. It reads the
 * scene and singletons without changing them. Digests compare equal only if the order and types of
 * the values stay the same, so adding, removing or retyping one changes the results.
 */
#include "game/record/RunState.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/Digest.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"

namespace eggfall {

namespace {
class StateWriter {
 public:
  // Hashes the value's raw bytes, so the comparison is exact to the bit: 0.0 and -0.0 give
  // different digests. Use it for plain values without padding; the Vector3 overload goes field by
  // field.
  template <class T>
  void Add(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    sha_.Add(std::string_view(bytes, sizeof(T)));
  }
  void Add(const Vector3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Text(const std::string& s) {
    // The length goes first so that neighbouring texts can't run together: "ab" then "c" hashes
    // differently from "a" then "bc".
    Add(static_cast<std::uint64_t>(s.size()));
    sha_.Add(s);
  }
  std::string Finish() { return sha_.FinishHex(); }

 private:
  Sha256Stream sha_;
};
}  // namespace

std::string RunStateDigest(const Scene& scene) {
  StateWriter w;
  const FrameTime& t = scene.time();
  w.Add(t.time);
  w.Add(t.realtimeSinceStartup);
  w.Add(t.frameCount);
  w.Add(t.timeScale);
  if (const GameManager* gm = GameManager::Instance) {
    w.Add(gm->started);
    w.Add(gm->currentHealth);
    w.Add(gm->eggsCollected);
    w.Add(gm->score);
    w.Add(gm->comboMeter);
    w.Add(gm->comboCounter);
    if (gm->gameData)
      w.Add(gm->gameData->playerSpeed);
  }
  if (const Spawner* s = Spawner::Instance) {
    w.Add(s->spawnTimer);
    w.Add(s->minSpeed);
    w.Add(s->maxSpeed);
    w.Add(s->trapSpawnChance());
    for (bool flag :
         {s->frozen, s->frenzy, s->bombRain, s->bombStrike, s->growDown, s->lazyness, s->drunky})
      w.Add(flag);
    // Two fields can look alike and still differ in what spawns next; the engine's state tells
    // them apart.
    w.Text(s->RandomState());
    if (const GameObject* catcher = s->player) {
      w.Add(catcher->activeInHierarchy());
      w.Add(catcher->transform().position());
      w.Add(catcher->transform().localScale());
    }
  }
  std::vector<GameObject*> falling;
  scene.FindObjectsWithTag("Obstacle", falling);
  std::vector<std::tuple<int, float, float, float>> objects;
  objects.reserve(falling.size());
  for (const GameObject* o : falling)
    if (const Obstacle* ob = o->GetComponent<Obstacle>()) {
      const Vector3 p = o->transform().position();
      objects.emplace_back(static_cast<int>(ob->obstacleType), p.x, p.y, ob->speed);
    }
  // Bit patterns, not float order: a total order even for odd values.
  auto bits = [](float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  // The order needs to be repeatable, not numeric: -1.0 sorts after 1.0 here because its sign bit
  // is set. Objects equal in all four values write the same bytes whichever comes first.
  std::sort(objects.begin(), objects.end(), [&](const auto& a, const auto& b) {
    return std::make_tuple(std::get<0>(a), bits(std::get<1>(a)), bits(std::get<2>(a)),
                           bits(std::get<3>(a))) <
           std::make_tuple(std::get<0>(b), bits(std::get<1>(b)), bits(std::get<2>(b)),
                           bits(std::get<3>(b)));
  });
  w.Add(static_cast<std::uint64_t>(objects.size()));
  for (const auto& [type, x, y, speed] : objects) {
    w.Add(type);
    w.Add(x);
    w.Add(y);
    w.Add(speed);
  }
  return w.Finish();
}

}  // namespace eggfall
