// The guest identity: made once per record, kept across starts.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "services/FacebookManager.h"
#include "services/RandomUuid.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

struct FacebookManagerTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();

  std::unique_ptr<Scene> Make() {
    return world.MakeScene([&](Scene& s) {
      s.CreateObject("GameManager").AddComponent<GameManager>().gameData = &record;
      s.CreateObject("FacebookManager").AddComponent<FacebookManager>();
    });
  }
};

TEST_F(FacebookManagerTest, MakesAGuestIdOnceAndUsesItAsThePlayerId) {
  auto scene = Make();
  ASSERT_NE(FacebookManager::Instance, nullptr);
  const std::string id = record.nonLoggedInId;
  EXPECT_TRUE(std::regex_match(
      id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << id;
  EXPECT_EQ(FacebookManager::Instance->myUserId, id);
  EXPECT_FALSE(FacebookManager::Instance->AmILoggedIn);

  scene.reset();
  EXPECT_EQ(FacebookManager::Instance, nullptr);
  scene = Make();
  EXPECT_EQ(record.nonLoggedInId, id) << "an existing guest id is kept";
  EXPECT_EQ(FacebookManager::Instance->myUserId, id);
}

TEST(RandomUuidTest, DrawsDifferentIds) {
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i)
    ids.insert(RandomUuid());
  EXPECT_EQ(ids.size(), 1000u);
}

}  // namespace
}  // namespace eggfall
