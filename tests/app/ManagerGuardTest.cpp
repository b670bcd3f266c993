#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "notifications/NotificationManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "playfield/Spawner.h"
#include "presentation/AudioManager.h"
#include "presentation/UI_Manager.h"
#include "server/LeaderboardManager.h"
#include "server/RunProofClient.h"
#include "server/ServerManager.h"
#include "services/AdManager.h"
#include "services/FacebookManager.h"
#include "services/PlayService.h"
#include "support/GameWorld.h"

namespace eggfall {
namespace {

// Which copy a manager keeps when the scene gets a second one: most keep
// the first and the second destroys its own object; the server's and the
// social managers hand over to the newest (a reload builds the new one
// before the old is gone).
enum class Keeps { First, Newest };

struct ManagerCase {
  std::string name;
  Keeps keeps;
  std::function<Component*()> instance;
  std::function<Component*(GameObject&, GameData&)> addCopy;
};

template <class T>
ManagerCase Case(std::string name, Keeps keeps) {
  return {std::move(name), keeps, [] { return T::Instance; },
          [](GameObject& o, GameData&) { return &o.AddComponent<T>(); }};
}

// The ones whose hooks read the player's record are given it, as the
// scene's wiring gives it to the first.
template <class T>
ManagerCase CaseWithRecord(std::string name, Keeps keeps) {
  ManagerCase c = Case<T>(std::move(name), keeps);
  c.addCopy = [](GameObject& o, GameData& data) {
    T& copy = o.AddComponent<T>();
    copy.gameData = &data;
    return &copy;
  };
  return c;
}

class ManagerGuardTest : public ::testing::TestWithParam<ManagerCase> {};

TEST_P(ManagerGuardTest, ASecondCopyInTheGameSceneFollowsTheManagersRule) {
  const ManagerCase& c = GetParam();
  test::GameWorld game;
  game.Run(2);
  Component* first = c.instance();
  if (c.keeps == Keeps::First) {
    ASSERT_NE(first, nullptr) << "the game scene has its own";
  }

  GameObject& holder = game.scene->CreateObject(c.name + "Copy");
  Component* copy = c.addCopy(holder, game.data);
  game.Run(2);

  if (c.keeps == Keeps::First) {
    EXPECT_EQ(c.instance(), first);
    EXPECT_EQ(game.scene->Find(c.name + "Copy"), nullptr) << "the copy destroyed its own object";
  } else {
    EXPECT_EQ(c.instance(), copy);
    EXPECT_NE(game.scene->Find(c.name + "Copy"), nullptr);
  }
  game.scene.reset();
  EXPECT_EQ(c.instance(), nullptr) << "no manager outlives its scene";
}

INSTANTIATE_TEST_SUITE_P(
    Managers, ManagerGuardTest,
    ::testing::Values(CaseWithRecord<GameManager>("GameManager", Keeps::First),
                      CaseWithRecord<SaveManager>("SaveManager", Keeps::First),
                      Case<Spawner>("Spawner", Keeps::First),
                      Case<UI_Manager>("UI_Manager", Keeps::First),
                      Case<AudioManager>("AudioManager", Keeps::First),
                      Case<AdManager>("AdManager", Keeps::First),
                      Case<PlayService>("PlayService", Keeps::First),
                      Case<NotificationManager>("NotificationManager", Keeps::First),
                      Case<ServerManager>("ServerManager", Keeps::Newest),
                      Case<RunProofClient>("RunProofClient", Keeps::Newest),
                      Case<LeaderboardManager>("LeaderboardManager", Keeps::Newest),
                      Case<FacebookManager>("FacebookManager", Keeps::Newest)),
    [](const ::testing::TestParamInfo<ManagerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace eggfall
