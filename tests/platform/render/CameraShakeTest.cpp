/*
 * Starts shakes on a test camera, steps the world frame by frame and checks the camera's transform
 * against a fixed rest pose. The fixture builds a scene per case and keeps pointers into it, so a
 * scene has to exist before a shake starts. Tests turn fade lengths into frame counts, stop a few
 * frames before the expected end to see the shake still counted, then mostly run slightly past it
 * to see the pose restored. Both the moved transform and the offset, rotation and count reported
 * by the shake are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/CameraShake.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

using test::TestWorld;

constexpr float kFrame = TestWorld::kFrame;
// No part of the rest pose is zero, so a shake that ended at the origin or at zero rotation
// instead of the starting pose would fail.
const Vector3 kRest{1, 2, -10};
constexpr float kRestRotation = 5;

struct CameraShakeTest : ::testing::Test {
  TestWorld world;
  GameObject* camera = nullptr;
  CameraShake* shake = nullptr;

  // The caller has to hold the returned scene while it uses camera and shake, which point into it.
  // Each call redirects both to the newest scene.
  std::unique_ptr<Scene> Make() {
    auto scene = world.MakeScene([&](Scene& s) {
      camera = &s.CreateObject("Main Camera");
      camera->SetTag("MainCamera");
      camera->transform().SetLocalPosition(kRest);
      camera->transform().SetLocalRotation(kRestRotation);
      shake = &camera->AddComponent<CameraShake>();
    });
    world.Run(*scene, 1);  // past the first frame, as in play
    return scene;
  }

  // How far the camera is from rest, offset and rotation together.
  float Displacement() const {
    const Vector3 p = camera->transform().localPosition();
    // Adds absolute differences, mixing position and rotation units. The sum is zero only if every
    // part is, and grows in proportion to the strength while the noise stands still.
    return std::fabs(p.x - kRest.x) + std::fabs(p.y - kRest.y) + std::fabs(p.z - kRest.z) +
           std::fabs(camera->transform().localRotation() - kRestRotation);
  }
  bool AtRest() const {
    return camera->transform().localPosition() == kRest &&
           camera->transform().localRotation() == kRestRotation;
  }
  // Rounds because a quotient just under a whole number, such as 89.9999, would lose a frame if
  // truncated.
  static int Frames(float seconds) { return static_cast<int>(std::lround(seconds / kFrame)); }
};

struct ShakeCase {
  float magnitude, roughness, fadeIn, fadeOut;
};

TEST_F(CameraShakeTest, AShakeMovesTheCameraAndLeavesItExactlyAtRest) {
  const ShakeCase cases[] = {
      {3, 10, 0.5f, 1.0f},                                         // a trap caught
      {1, 4, 0.5f, 1.0f},  {5, 30, 0.1f, 0.3f}, {2, 10, 0, 0.5f},  // full strength at once
      {2, 10, 0.4f, 0},  // stops dead after reaching full strength
  };
  for (const ShakeCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.magnitude << " " << c.roughness << " " << c.fadeIn << " " << c.fadeOut);
    auto scene = Make();
    shake->ShakeOnce(c.magnitude, c.roughness, c.fadeIn, c.fadeOut);
    EXPECT_EQ(shake->activeShakes(), 1);
    const int lasts = Frames(c.fadeIn + c.fadeOut);
    float most = 0;
    // Stops two frames short of the end, where the shake must still be active. The four frames run
    // afterwards then finish two past it, so rounding in the summed frame times doesn't decide the
    // result.
    for (int i = 0; i < lasts - 2; ++i) {
      world.Run(*scene, 1);
      most = std::max(most, Displacement());
      // Noise stays within -1..1 per unit of magnitude.
      const Vector3 o = shake->currentOffset();
      EXPECT_LE(std::fabs(o.x), c.magnitude * shake->positionInfluence.x + 1e-5f);
      EXPECT_LE(std::fabs(o.y), c.magnitude * shake->positionInfluence.y + 1e-5f);
      EXPECT_LE(std::fabs(shake->currentRotation()),
                c.magnitude * shake->rotationInfluence + 1e-5f);
      // The offset is measured from rest each frame. Adding it to the previous position instead
      // would make the camera drift.
      EXPECT_EQ(camera->transform().localPosition(), kRest + o);
    }
    // The upper bounds above would also hold for a camera that never moved.
    EXPECT_GT(most, 0.01f * c.magnitude);
    EXPECT_EQ(shake->activeShakes(), 1);
    world.Run(*scene, 4);
    EXPECT_EQ(shake->activeShakes(), 0);
    EXPECT_TRUE(AtRest());
    EXPECT_EQ(shake->currentOffset(), (Vector3{}));
    EXPECT_EQ(shake->currentRotation(), 0);
    // Once at rest the camera belongs to whoever places it.
    camera->transform().SetLocalPosition({7, 7, -10});
    world.Run(*scene, 30);
    EXPECT_EQ(camera->transform().localPosition(), (Vector3{7, 7, -10}));
  }
}

TEST_F(CameraShakeTest, StrengthRampsUpOverTheFadeInAndDownOverTheFadeOut) {
  // Without roughness the noise holds still, so the displacement traces the
  // strength alone.
  const float fadeIns[] = {0.25f, 0.5f, 1.0f};
  for (float fadeIn : fadeIns) {
    SCOPED_TRACE(fadeIn);
    const float fadeOut = 0.5f;
    auto scene = Make();
    shake->ShakeOnce(2, 0, fadeIn, fadeOut);
    std::vector<float> d;
    for (int i = 0; i < Frames(fadeIn + fadeOut) + 3; ++i) {
      world.Run(*scene, 1);
      d.push_back(Displacement());
    }
    // Entry i is taken after i + 1 frames, so the fade-in completes at index Frames(fadeIn) - 1.
    const int peak = Frames(fadeIn) - 1;
    ASSERT_GT(d[peak], 0);
    for (int i = 0; i < peak - 1; ++i) {
      EXPECT_LT(d[i], d[i + 1]) << "frame " << i;
      // Strength rises linearly: in a fade-in of 30 frames, entry 14 follows 15 frames and must be
      // half the peak.
      EXPECT_NEAR(d[i] / d[peak], (i + 1) * kFrame / fadeIn, 2e-3) << "frame " << i;
    }
    // Begins two entries after the peak and ends before the last frames, keeping clear of the
    // turning point and of the zeros after the end.
    for (int i = peak + 2; i < Frames(fadeIn + fadeOut) - 2; ++i)
      EXPECT_GT(d[i - 1], d[i]) << "frame " << i;
    EXPECT_EQ(d.back(), 0);
  }
}

TEST_F(CameraShakeTest, ANonPositiveMagnitudeNeverMovesTheCamera) {
  const float magnitudes[] = {0, -1, -0.0f};
  for (float magnitude : magnitudes) {
    SCOPED_TRACE(magnitude);
    auto scene = Make();
    shake->ShakeOnce(magnitude, 10, 0.5f, 1.0f);
    EXPECT_EQ(shake->activeShakes(), 0);
    for (int i = 0; i < 100; ++i) {
      world.Run(*scene, 1);
      ASSERT_TRUE(AtRest()) << "frame " << i;
    }
    // Nor does it pull back a camera that code moves meanwhile.
    shake->ShakeOnce(magnitude, 10, 0, 1.0f);
    // The shake just requested has no fade-in, so if it had been accepted it would act at full
    // strength from the next frame.
    camera->transform().SetLocalPosition({0, 0, -10});
    world.Run(*scene, 10);
    EXPECT_EQ(camera->transform().localPosition(), (Vector3{0, 0, -10}));
  }
}

TEST_F(CameraShakeTest, OverlappingShakesAddUpAndRestWhereTheFirstStarted) {
  // Three cameras: both shakes; the first alone; the second alone, its seed
  // matched by a first shake that ends at once.
  TestWorld otherWorlds[2];
  auto both = Make();
  GameObject* camBoth = camera;
  CameraShake* shakeBoth = shake;
  // Hands its shake back through s and leaves the fixture's camera and shake alone, so those still
  // belong to the camera with both shakes.
  auto makeAnother = [&](TestWorld& w, CameraShake*& s) {
    auto scene = w.MakeScene([&](Scene& sc) {
      GameObject& cam = sc.CreateObject("Main Camera");
      cam.transform().SetLocalPosition(kRest);
      cam.transform().SetLocalRotation(kRestRotation);
      s = &cam.AddComponent<CameraShake>();
    });
    w.Run(*scene, 1);
    return scene;
  };
  CameraShake* shakeFirst = nullptr;
  CameraShake* shakeSecond = nullptr;
  auto first = makeAnother(otherWorlds[0], shakeFirst);
  auto second = makeAnother(otherWorlds[1], shakeSecond);

  auto frame = [&] {
    world.Run(*both, 1);
    otherWorlds[0].Run(*first, 1);
    otherWorlds[1].Run(*second, 1);
  };
  shakeBoth->ShakeOnce(3, 10, 0.5f, 1.0f);
  shakeFirst->ShakeOnce(3, 10, 0.5f, 1.0f);
  // The magnitude is tiny but has to be positive, because a shake of zero or less is never
  // registered and so could not stand in for the first one.
  shakeSecond->ShakeOnce(0.001f, 10, 0, 0);
  for (int i = 0; i < Frames(0.3f); ++i)
    frame();
  EXPECT_EQ(shakeSecond->activeShakes(), 0);
  shakeBoth->ShakeOnce(2, 20, 0.25f, 1.5f);
  shakeSecond->ShakeOnce(2, 20, 0.25f, 1.5f);
  EXPECT_EQ(shakeBoth->activeShakes(), 2);
  // Runs from 0.3 s to 1.6 s, past the first shake's end at 1.5 s. From there its share of the sum
  // is zero, so the total must carry on as the second alone.
  for (int i = 0; i < Frames(1.3f); ++i) {
    frame();
    const Vector3 sum = shakeFirst->currentOffset() + shakeSecond->currentOffset();
    EXPECT_NEAR(shakeBoth->currentOffset().x, sum.x, 1e-5f) << "frame " << i;
    EXPECT_NEAR(shakeBoth->currentOffset().y, sum.y, 1e-5f) << "frame " << i;
    EXPECT_NEAR(shakeBoth->currentRotation(),
                shakeFirst->currentRotation() + shakeSecond->currentRotation(), 1e-5f)
        << "frame " << i;
  }
  // The first is over; the second still runs until 0.3 + 0.25 + 1.5 s.
  EXPECT_EQ(shakeBoth->activeShakes(), 1);
  EXPECT_NE(camBoth->transform().localPosition(), kRest);
  for (int i = 0; i < Frames(0.45f); ++i)
    frame();
  EXPECT_EQ(shakeBoth->activeShakes(), 0);
  EXPECT_EQ(camBoth->transform().localPosition(), kRest);
  EXPECT_EQ(camBoth->transform().localRotation(), kRestRotation);
}

TEST_F(CameraShakeTest, AShakeRunsInGameTime) {
  struct Case {
    float timeScale;
    float realSecondsToEnd;  // from the start of the shake
  };
  // The shake lasts 1.5 s of game time: at half speed that takes 1.5 / 0.5 = 3 real seconds, at
  // double speed 0.75.
  const Case cases[] = {{1, 1.5f}, {0.5f, 3.0f}, {2, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeScale);
    auto scene = Make();
    scene->SetTimeScale(c.timeScale);
    shake->ShakeOnce(3, 10, 0.5f, 1.0f);
    world.Run(*scene, Frames(c.realSecondsToEnd) - 3);
    EXPECT_EQ(shake->activeShakes(), 1);
    world.Run(*scene, 5);
    EXPECT_EQ(shake->activeShakes(), 0);
    EXPECT_TRUE(AtRest());
  }
}

TEST_F(CameraShakeTest, APausedGameHoldsTheShakeWhereItIs) {
  // Frames of 1/64 s add up to the fades exactly, so a pause can land on the
  // very frame a fade-in completes.
  constexpr float kDt = 1.0f / 64;
  struct Case {
    const char* name;
    float fadeIn, fadeOut;
    int framesBeforePause;
  };
  // At 64 frames a second a 0.25 s fade-in takes 16 frames: 8 is halfway up, 30 is 14 frames into
  // the fade-out, and 16 is the frame that completes it.
  const Case cases[] = {
      {"fading in", 0.25f, 1.0f, 8},
      {"fading out", 0.25f, 1.0f, 30},
      {"at full strength with no fade-out", 0.25f, 0, 16},
      {"with no fade-in", 0, 0.5f, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scene = Make();
    shake->ShakeOnce(3, 10, c.fadeIn, c.fadeOut);
    world.Run(*scene, c.framesBeforePause, kDt);
    const Vector3 held = camera->transform().localPosition();
    const float heldRotation = camera->transform().localRotation();
    // Without this, a pause that held the camera at rest would pass too.
    ASSERT_NE(held, kRest);
    scene->SetTimeScale(0);
    for (int i = 0; i < 300; ++i) {
      world.Run(*scene, 1, kDt);
      ASSERT_EQ(camera->transform().localPosition(), held) << "paused frame " << i;
      ASSERT_EQ(camera->transform().localRotation(), heldRotation) << "paused frame " << i;
    }
    EXPECT_EQ(shake->activeShakes(), 1);
    scene->SetTimeScale(1);
    // For the first case, 1.25 s is 80 frames, less the 8 already run leaves 72. Paused frames
    // must not count towards the shake's length.
    const int left = static_cast<int>((c.fadeIn + c.fadeOut) / kDt) - c.framesBeforePause;
    world.Run(*scene, left + 2, kDt);
    EXPECT_EQ(shake->activeShakes(), 0);
    EXPECT_TRUE(AtRest());
  }
}

TEST_F(CameraShakeTest, ACameraSwitchedOffMidShakeIsPutBackAtRest) {
  auto scene = Make();
  shake->ShakeOnce(3, 10, 0.5f, 1.0f);
  world.Run(*scene, 20);
  ASSERT_FALSE(AtRest());
  shake->SetEnabled(false);
  // No frame has run since the switch, so disabling itself must restore the pose and drop the
  // shake.
  EXPECT_TRUE(AtRest());
  EXPECT_EQ(shake->activeShakes(), 0);
  shake->SetEnabled(true);
  // Enabling again must not resume the dropped shake.
  world.Run(*scene, 20);
  EXPECT_TRUE(AtRest());
}

}  // namespace
}  // namespace eggfall
