// The world as the window draws it. Without frost it goes straight into the
// window through the letterbox's viewport: the picture there must be the
// one the frame texture (which the frost pass reads) would hold, and the
// bars beside it stay as they were. The backdrop, a magnified opaque
// picture, is drawn without mipmaps or blending: it must show the pixels
// the picture drawn the plain way (mipmaps, alpha blending) shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Sprite.hpp>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/SfmlRenderer.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

const sf::Color kBars(10, 10, 16);

struct DesktopWorldPictureTest : ::testing::Test {
  test::TestWorld world;
  AssetRegistry assets{std::string(EGGFALL_SOURCE_DIR) + "/assets", world.log, true};

  void SetUp() override {
    // SFML's graphics abort without a display; CI runs these under Xvfb.
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no display";
  }

  struct Shot {
    Vector3 camera;
    float cameraTurn = 0;  // degrees, as a shake turns it
    std::uint8_t backdropAlpha = 255;
    bool field = true;  // sprites over the backdrop
  };

  std::unique_ptr<Scene> MakeScene(const Shot& shot) {
    return world.MakeScene([shot](Scene& s) {
      GameObject& eye = s.CreateObject("Main Camera");
      eye.SetTag("MainCamera");
      Camera& camera = eye.AddComponent<Camera>();
      camera.orthographicSize = 10;
      camera.background = {40, 20, 60, 255};
      eye.transform().SetPosition(shot.camera);
      eye.transform().SetRotation(shot.cameraTurn);
      auto sprite = [&](const char* name, Vector2 size, int order, Vector3 at, float turn = 0) {
        GameObject& o = s.CreateObject(name);
        auto& r = o.AddComponent<SpriteRenderer>();
        r.sprite = name;
        r.size = size;
        r.sortingOrder = order;
        o.transform().SetPosition(at);
        o.transform().SetRotation(turn);
        return &r;
      };
      sprite("field_back", {13, 23}, -100, {0, 0, 0})->color.a = shot.backdropAlpha;
      if (!shot.field)
        return;
      sprite("egg_white", {1.2f, 1.5f}, 10, {-2.3f, 4.1f, 0});
      sprite("bomb", {1.5f, 1.5f}, 10, {1.7f, -2.2f, 0}, 33);
      sprite("catcher", {3, 1.5f}, 20, {0.4f, -7.5f, 0});
      GameObject& plain = s.CreateObject("Plain");
      auto& quad = plain.AddComponent<SpriteRenderer>();
      quad.size = {2, 1};
      quad.color = {250, 250, 250, 120};
      quad.sortingOrder = 30;
      plain.transform().SetPosition({-3, -1, 0});
    });
  }

  // Channels of `a` within `box` that differ from `b` (placed at the box's
  // corner) by more than one level, counted as pixels.
  static int Differing(const sf::Image& a, const sf::IntRect& box, const sf::Image& b) {
    int wrong = 0;
    for (int y = 0; y < box.height; ++y)
      for (int x = 0; x < box.width; ++x) {
        const sf::Color p = a.getPixel(box.left + x, box.top + y), q = b.getPixel(x, y);
        wrong += std::abs(p.r - q.r) > 1 || std::abs(p.g - q.g) > 1 || std::abs(p.b - q.b) > 1;
      }
    return wrong;
  }
};

TEST_F(DesktopWorldPictureTest, TheWindowShowsWhatTheFrameTextureHolds) {
  struct Case {
    const char* what;
    unsigned width, height;  // the game picture
    unsigned left, top;      // its place in the window (the bars)
    Shot shot;
  };
  const Case cases[] = {
      {"at rest, filling the window", 270, 480, 0, 0, {}},
      {"letterboxed left and right", 270, 480, 37, 0, {}},
      {"letterboxed top and bottom", 270, 480, 0, 23, {}},
      {"shaken: moved and turned", 270, 480, 12, 7, {{0.13f, -0.08f, 0}, 1.5f}},
      {"small, the backdrop shrunk", 135, 240, 5, 3, {}},
  };
  for (const Case& c : cases) {
    auto scene = MakeScene(c.shot);
    SfmlRenderer renderer(assets, nullptr);
    const Vector2 size{static_cast<float>(c.width), static_cast<float>(c.height)};
    sf::RenderTexture frame;
    ASSERT_TRUE(frame.create(c.width, c.height));
    renderer.DrawWorld(*scene, frame, size);
    frame.display();
    const sf::Image expected = frame.getTexture().copyToImage();

    const unsigned wide = c.width + 2 * c.left, tall = c.height + 2 * c.top;
    sf::RenderTexture window;
    ASSERT_TRUE(window.create(wide, tall));
    window.clear(kBars);
    const sf::FloatRect viewport(
        static_cast<float>(c.left) / wide, static_cast<float>(c.top) / tall,
        static_cast<float>(c.width) / wide, static_cast<float>(c.height) / tall);
    renderer.DrawWorld(*scene, window, size, viewport);
    window.display();
    const sf::Image shown = window.getTexture().copyToImage();

    const sf::IntRect area(static_cast<int>(c.left), static_cast<int>(c.top),
                           static_cast<int>(c.width), static_cast<int>(c.height));
    EXPECT_EQ(Differing(shown, area, expected), 0) << c.what;
    int barsTouched = 0;
    for (unsigned y = 0; y < tall; ++y)
      for (unsigned x = 0; x < wide; ++x)
        if (!area.contains(static_cast<int>(x), static_cast<int>(y)))
          barsTouched += shown.getPixel(x, y) != kBars;
    EXPECT_EQ(barsTouched, 0) << c.what << ": the world reached the bars";
  }
  EXPECT_TRUE(assets.failures().empty()) << *assets.failures().begin();
}

TEST_F(DesktopWorldPictureTest, TheBackdropShowsThePixelsOfThePlainDraw) {
  struct Case {
    const char* what;
    unsigned width, height;
    Shot shot;
  };
  const Case cases[] = {
      {"magnified, opaque", 270, 480, {{}, 0, 255, false}},
      {"magnified, shaken", 270, 480, {{0.11f, 0.07f, 0}, -1.2f, 255, false}},
      {"magnified, see-through", 270, 480, {{}, 0, 140, false}},
      {"shrunk", 135, 240, {{}, 0, 255, false}},
  };
  for (const Case& c : cases) {
    auto scene = MakeScene(c.shot);
    SfmlRenderer renderer(assets, nullptr);
    sf::RenderTexture drawn, plain;
    ASSERT_TRUE(drawn.create(c.width, c.height));
    ASSERT_TRUE(plain.create(c.width, c.height));
    renderer.DrawWorld(*scene, drawn, {static_cast<float>(c.width), static_cast<float>(c.height)});
    drawn.display();

    // The picture as loaded (mipmaps) as a plain sprite, alpha blended over
    // the camera's background, through the camera's view.
    plain.clear(sf::Color(40, 20, 60));
    const float h = 20, w = h * c.width / c.height;
    sf::View view({c.shot.camera.x, c.shot.camera.y}, {w, -h});
    view.setRotation(-c.shot.cameraTurn);
    plain.setView(view);
    const sf::Texture& picture = assets.Texture("field_back");
    sf::Sprite backdrop(picture);
    const sf::Vector2u px = picture.getSize();
    backdrop.setOrigin(px.x / 2.0f, px.y / 2.0f);
    backdrop.setScale(13.0f / px.x, -23.0f / px.y);
    backdrop.setColor(sf::Color(255, 255, 255, c.shot.backdropAlpha));
    plain.draw(backdrop);
    plain.display();

    EXPECT_EQ(Differing(drawn.getTexture().copyToImage(),
                        sf::IntRect(0, 0, static_cast<int>(c.width), static_cast<int>(c.height)),
                        plain.getTexture().copyToImage()),
              0)
        << c.what;
  }
  EXPECT_TRUE(assets.failures().empty()) << *assets.failures().begin();
}

}  // namespace
}  // namespace eggfall
