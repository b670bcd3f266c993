/*
 * Checks the sprite list's draw order against a slow reference built from the same scene. One
 * helper walks the scene's components and sorts the enabled sprite renderers, the other asks the
 * list for its sorted result, and the two must agree after each step of a growing series of
 * changes. A counter of sorts shows that an idle frame costs no new sort. The last test checks
 * that quitting a scene removes its list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/render/SpriteList.h"
#include "platform/render/SpriteRenderer.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

// What draws, found the slow way: every live sprite renderer among the
// scene's components, by sorting order, creation order among equals.
std::vector<SpriteRenderer*> WalkEveryComponent(const Scene& scene) {
  std::vector<SpriteRenderer*> out;
  for (Component* c : scene.components())
    if (auto* s = dynamic_cast<SpriteRenderer*>(c); s && s->isActiveAndEnabled())
      out.push_back(s);
  // The sort has to be stable, because renderers with equal orders must stay in component order.
  // With the orders 2, 0, 1, 0, 2, -1, 0 the objects come out as 5, 1, 3, 6, 2, 0, 4.
  std::stable_sort(out.begin(), out.end(), [](const SpriteRenderer* a, const SpriteRenderer* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  return out;
}

std::vector<SpriteRenderer*> Listed(const Scene& scene) {
  SpriteList* list = SpriteList::Of(scene);
  return list ? list->Sorted() : std::vector<SpriteRenderer*>{};
}

TEST(SpriteListTest, DrawOrderMatchesSortingThenCreationThroughEveryChange) {
  TestWorld world;
  std::vector<GameObject*> objects;
  GameObject* tmpl = nullptr;
  auto scene = world.MakeScene([&](Scene& s) {
    const int orders[] = {2, 0, 1, 0, 2, -1, 0};
    for (int order : orders) {
      GameObject& o = s.CreateObject("Sprite");
      o.AddComponent<SpriteRenderer>().sortingOrder = order;
      objects.push_back(&o);
    }
    tmpl = &s.CreateObject("Egg");
    tmpl->AddComponent<SpriteRenderer>().sortingOrder = 1;
    tmpl->SetActive(false);
  });
  // Eight renderers exist, but the template egg is inactive and must not be listed, which leaves
  // seven.
  ASSERT_EQ(Listed(*scene).size(), 7u);
  EXPECT_EQ(Listed(*scene), WalkEveryComponent(*scene));

  // A step that changes nothing does not sort again.
  const std::uint64_t sorts = SpriteList::Of(*scene)->sorts();
  scene->RunFrame(1.0f / 60);
  EXPECT_EQ(Listed(*scene), WalkEveryComponent(*scene));
  EXPECT_EQ(SpriteList::Of(*scene)->sorts(), sorts);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes add up, so their order matters: an object is switched off before it is switched
  // back on, and the copies, made at order 1, tie with object 2 until that one is destroyed.
  const std::vector<Change> changes = {
      {"sorting order raised",
       [&] { objects[1]->GetComponent<SpriteRenderer>()->sortingOrder = 5; }},
      {"sorting order lowered to an equal",
       [&] { objects[0]->GetComponent<SpriteRenderer>()->sortingOrder = 0; }},
      {"object deactivated", [&] { objects[3]->SetActive(false); }},
      {"object back, keeping its place among equals", [&] { objects[3]->SetActive(true); }},
      {"component disabled",
       [&] { objects[6]->GetComponent<SpriteRenderer>()->SetEnabled(false); }},
      {"copies made",
       [&] {
         scene->Instantiate(*tmpl, {}, 0).SetActive(true);
         scene->Instantiate(*tmpl, {}, 0).SetActive(true);
       }},
      {"component enabled again",
       [&] { objects[6]->GetComponent<SpriteRenderer>()->SetEnabled(true); }},
      {"object destroyed", [&] { scene->Destroy(*objects[2]); }},
  };
  for (const Change& c : changes) {
    c.apply();
    // The list only has to match once a frame has run after the change.
    scene->RunFrame(1.0f / 60);
    EXPECT_EQ(Listed(*scene), WalkEveryComponent(*scene)) << c.what;
  }
}

TEST(SpriteListTest, AnUnloadedSceneLeavesNoList) {
  TestWorld world;
  {
    auto scene =
        world.MakeScene([](Scene& s) { s.CreateObject("Sprite").AddComponent<SpriteRenderer>(); });
    EXPECT_NE(SpriteList::Of(*scene), nullptr);
    scene->Quit();
    EXPECT_EQ(SpriteList::Of(*scene), nullptr);
  }
}

}  // namespace
}  // namespace eggfall
