#include "platform/render/desktop/DesktopBackend.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Sprite.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/VideoMode.hpp>
#include <algorithm>
#include <cstdlib>

#include "platform/audio/desktop/SfmlAudioOutput.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/SystemDevice.h"
#include "platform/render/desktop/AssetRegistry.h"
#include "platform/render/desktop/DesktopPointer.h"
#include "platform/render/desktop/FrostPass.h"
#include "platform/render/desktop/SfmlOverlayCanvas.h"
#include "platform/render/desktop/SfmlRenderer.h"
#include "platform/render/desktop/SfmlTextLayout.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"

namespace eggfall {

namespace {
constexpr int kMaxFrameRate = 60;
// A frame that took longer (a stall, a dragged window) counts as this long,
// so nothing jumps across the screen afterwards.
constexpr float kLongestFrame = 0.1f;
// Room left on the screen for the window manager's title bar and panels.
constexpr unsigned kScreenMarginY = 100;
constexpr unsigned kScreenMarginX = 40;
}  // namespace

DesktopBackend::Placement DesktopBackend::FitToScreen(unsigned width, unsigned height,
                                                      unsigned screenWidth, unsigned screenHeight) {
  // Whole steps of 9 x 16 keep the picture at the phone's shape exactly.
  unsigned step = std::min(width / 9, height / 16);
  if (screenWidth > kScreenMarginX && screenHeight > kScreenMarginY)
    step =
        std::min({step, (screenWidth - kScreenMarginX) / 9, (screenHeight - kScreenMarginY) / 16});
  step = std::max(step, kSmallestWidth / 9);
  Placement p;
  p.width = step * 9;
  p.height = step * 16;
  p.x = screenWidth > p.width ? static_cast<int>((screenWidth - p.width) / 2) : 0;
  p.y = screenHeight > p.height ? static_cast<int>((screenHeight - p.height) / 2) : 0;
  return p;
}

struct DesktopBackend::Impl {
  Impl(Log& l, SystemDevice& d, AssetRegistry& a) : log(l), device(d), assets(a), frost(a) {}

  Log& log;
  SystemDevice& device;
  AssetRegistry& assets;
  Options options;
  sf::RenderWindow window;
  sf::RenderTexture world;
  // The game picture's place in the window: game pixels, letterboxed.
  sf::View gameView;
  // True when the game picture covers the whole window (no bars to clear).
  bool fillsWindow = false;
  // The window's picture of the latest frame, kept only when a screenshot is
  // asked for (remade only when the window's size changes).
  sf::Texture shot;
  DesktopPointer mouse;
  // Made on first use: only a run that has a sound device asks for it.
  std::unique_ptr<SfmlAudioOutput> audio;
  std::unique_ptr<SfmlTextLayout> text;
  std::unique_ptr<SfmlRenderer> renderer;
  FrostPass frost;
  UiLayout layout;
  UiInput input;
  sf::Vector2u area{540, 960};
  sf::Vector2f areaOrigin{0, 0};
  int frameLimit = 0;
  bool drawn = false;
  float frostShare = 0;

  void FitArea(unsigned w, unsigned h) {
    // The largest 9:16 picture that fits the window, centred.
    unsigned gw = w, gh = static_cast<unsigned>(w * 16.0 / 9.0 + 0.5);
    if (gh > h) {
      gh = h;
      gw = static_cast<unsigned>(h * 9.0 / 16.0 + 0.5);
    }
    gw = std::max(gw, 9u);
    gh = std::max(gh, 16u);
    // Whole pixels: the picture lands on the window's pixel grid unresampled.
    areaOrigin = {static_cast<float>((w - gw) / 2), static_cast<float>((h - gh) / 2)};
    gameView.reset(sf::FloatRect(0, 0, static_cast<float>(gw), static_cast<float>(gh)));
    gameView.setViewport(sf::FloatRect(areaOrigin.x / w, areaOrigin.y / h,
                                       static_cast<float>(gw) / w, static_cast<float>(gh) / h));
    fillsWindow = gw == w && gh == h;
    mouse.SetArea(areaOrigin.x, areaOrigin.y, static_cast<float>(gw), static_cast<float>(gh));
    if (gw == area.x && gh == area.y && world.getSize().x == gw)
      return;
    area = {gw, gh};
    if (!world.create(gw, gh))
      log.Error("Could not make the " + std::to_string(gw) + "x" + std::to_string(gh) +
                " render target");
    world.setSmooth(true);
    device.SetScreenSize({static_cast<float>(gw), static_cast<float>(gh)});
  }

  void ApplyFrameLimit(const Scene& scene) {
    int target = scene.time().targetFrameRate;
    if (target <= 0 || target > kMaxFrameRate)
      target = kMaxFrameRate;
    if (target != frameLimit) {
      frameLimit = target;
      window.setFramerateLimit(static_cast<unsigned>(target));
    }
  }

  void Pump(Scene& scene, bool& closed) {
    sf::Event event;
    while (window.pollEvent(event)) {
      switch (event.type) {
        case sf::Event::Closed:
          closed = true;
          break;
        case sf::Event::Resized: {
          // Dragged smaller than the smallest window, it goes back to it:
          // the layout and its texts are made to hold from there up.
          const unsigned w = std::max(event.size.width, kSmallestWidth);
          const unsigned h = std::max(event.size.height, kSmallestHeight);
          if (w != event.size.width || h != event.size.height)
            window.setSize({w, h});
          FitArea(w, h);
          break;
        }
        case sf::Event::LostFocus:
          scene.AppFocus(false);
          break;
        case sf::Event::GainedFocus:
          scene.AppFocus(true);
          break;
        default:
          if (!ToOverlay(event))
            mouse.Handle(event);
          break;
      }
    }
  }

  // Overlay positions are game pixels from the top left.
  Vector2 ToOverlayPixels(float windowX, float windowY) const {
    return {windowX - areaOrigin.x, windowY - areaOrigin.y};
  }

  // Gives the event to the overlay it lands on: presses to the topmost one
  // under the pointer (a banner strip takes only its own), keys to the
  // topmost full-window one. True when taken.
  bool ToOverlay(const sf::Event& event) {
    if (!options.overlays || !options.overlays->AnyVisible())
      return false;
    auto pointerTarget = [&](float x, float y) -> Overlay* {
      return options.overlays->TopAt(ToOverlayPixels(x, y));
    };
    switch (event.type) {
      case sf::Event::MouseButtonPressed: {
        const float x = static_cast<float>(event.mouseButton.x);
        const float y = static_cast<float>(event.mouseButton.y);
        Overlay* top = pointerTarget(x, y);
        if (!top)
          return false;
        if (event.mouseButton.button == sf::Mouse::Left) {
          // The game lets go of a drag the overlay interrupts.
          mouse.ReleaseIfHeld();
          top->PointerDown(ToOverlayPixels(x, y));
        }
        return true;
      }
      case sf::Event::MouseButtonReleased: {
        const float x = static_cast<float>(event.mouseButton.x);
        const float y = static_cast<float>(event.mouseButton.y);
        Overlay* top = pointerTarget(x, y);
        if (!top)
          return false;
        if (event.mouseButton.button == sf::Mouse::Left)
          top->PointerUp(ToOverlayPixels(x, y));
        mouse.ReleaseIfHeld();
        return true;
      }
      case sf::Event::TouchBegan:
      case sf::Event::TouchEnded: {
        const float x = static_cast<float>(event.touch.x);
        const float y = static_cast<float>(event.touch.y);
        Overlay* top = pointerTarget(x, y);
        if (!top)
          return false;
        if (event.touch.finger == 0) {
          if (event.type == sf::Event::TouchBegan)
            top->PointerDown(ToOverlayPixels(x, y));
          else
            top->PointerUp(ToOverlayPixels(x, y));
        }
        return true;
      }
      case sf::Event::TextEntered: {
        Overlay* top = options.overlays->TopFullWindow();
        if (!top)
          return false;
        // Control characters arrive as keys.
        if (event.text.unicode >= 0x20 && event.text.unicode != 0x7f)
          top->TextEntered(static_cast<char32_t>(event.text.unicode));
        return true;
      }
      case sf::Event::KeyPressed: {
        Overlay* top = options.overlays->TopFullWindow();
        if (!top)
          return false;
        switch (event.key.code) {
          case sf::Keyboard::Enter:
            top->KeyPressed(OverlayKey::Enter);
            break;
          case sf::Keyboard::Escape:
            top->KeyPressed(OverlayKey::Escape);
            break;
          case sf::Keyboard::Backspace:
            top->KeyPressed(OverlayKey::Backspace);
            break;
          case sf::Keyboard::Tab:
            top->KeyPressed(OverlayKey::Tab);
            break;
          default:
            break;
        }
        return true;
      }
      default:
        // Moves still reach the pointer so it knows where it is when the
        // overlay goes.
        return false;
    }
  }

  // While frost shows, the world goes into its own target (the frost shader
  // reads it) and the frost pass writes it into the window's letterbox;
  // otherwise the world goes straight into the window. UI and overlays go
  // on top in the window either way. On a software rasteriser every
  // full-window pass costs about as much as a whole empty frame, so nothing
  // is drawn twice: the frost pass (or the plain copy) overwrites every
  // pixel of the game picture, so the picture needs no clear of its own,
  // only the bars beside it do.
  void Draw(Scene& scene) {
    const Vector2 size{static_cast<float>(area.x), static_cast<float>(area.y)};
    FrostSettings settings;
    const bool haveFrost = options.frost && options.frost(scene, settings);
    frost.SetAlwaysOn(options.frostAlwaysOn);
    if (!fillsWindow)
      window.clear(sf::Color(10, 10, 16));
    if (frost.Ices(haveFrost ? &settings : nullptr, area)) {
      renderer->DrawWorld(scene, world, size);
      world.display();
      window.setView(gameView);
      frost.Draw(world.getTexture(), window, &settings);
      frostShare = frost.shadedShare();
    } else {
      frostShare = 0;
      renderer->DrawWorld(scene, window, size, gameView.getViewport());
      window.setView(gameView);
    }
    layout.Compute(scene, size);
    renderer->DrawUi(layout, window, size.y);
    if (options.overlays && options.overlays->AnyVisible()) {
      SfmlOverlayCanvas canvas(window, assets, assets.Fonts(), size);
      options.overlays->Draw(canvas);
    }
    if (!options.screenshotPath.empty())
      KeepShot();
    window.display();
    drawn = true;
  }

  // Copies the window's finished picture before it is shown (what is behind
  // a shown frame is undefined).
  void KeepShot() {
    const sf::Vector2u size = window.getSize();
    if (shot.getSize() != size && !shot.create(size.x, size.y))
      return;
    shot.update(window);
  }
};

DesktopBackend::DesktopBackend(Log& log, SystemDevice& device, AssetRegistry& assets)
    : impl_(std::make_unique<Impl>(log, device, assets)) {}

DesktopBackend::~DesktopBackend() = default;

bool DesktopBackend::Open(const Options& options) {
  Impl& m = *impl_;
  m.options = options;
  const sf::VideoMode screen = sf::VideoMode::getDesktopMode();
  const Placement place = FitToScreen(options.width, options.height, screen.width, screen.height);
  m.window.create(sf::VideoMode(place.width, place.height), "Eggfall",
                  sf::Style::Titlebar | sf::Style::Close | sf::Style::Resize);
  if (!m.window.isOpen()) {
    m.log.Error("Could not open the game window");
    return false;
  }
  m.window.setPosition({place.x, place.y});
  m.window.setVerticalSyncEnabled(false);
  // A player at a window expects the share and privacy links to open.
  m.device.SetOpenUrlsForReal(true);
  m.window.setKeyRepeatEnabled(false);
  sf::Image icon;
  if (icon.loadFromFile(m.assets.assetsDir() + "/icons/eggfall-128.png"))
    m.window.setIcon(icon.getSize().x, icon.getSize().y, icon.getPixelsPtr());
  if (const FontChain* fonts = m.assets.Fonts())
    m.text = std::make_unique<SfmlTextLayout>(*fonts);
  m.renderer = std::make_unique<SfmlRenderer>(m.assets, m.text.get());
  m.area = {0, 0};
  m.FitArea(place.width, place.height);
  m.log.Info("Game window open: " + std::to_string(place.width) + "x" +
             std::to_string(place.height) + " at " + std::to_string(place.x) + "," +
             std::to_string(place.y) + " on a " + std::to_string(screen.width) + "x" +
             std::to_string(screen.height) + " screen");
  return true;
}

Pointer& DesktopBackend::pointer() {
  return impl_->mouse;
}

AudioOutput& DesktopBackend::audio() {
  if (!impl_->audio)
    impl_->audio = std::make_unique<SfmlAudioOutput>(impl_->assets);
  return *impl_->audio;
}

const TextLayout* DesktopBackend::textLayout() const {
  return impl_->text.get();
}

Vector2 DesktopBackend::gameSize() const {
  return {static_cast<float>(impl_->area.x), static_cast<float>(impl_->area.y)};
}

void DesktopBackend::SetBeforeFrame(std::function<void(Scene&)> hook) {
  impl_->options.beforeFrame = std::move(hook);
}

void DesktopBackend::SetFrameTime(std::function<float(Scene&, float)> hook) {
  impl_->options.frameTime = std::move(hook);
}

void DesktopBackend::PresentEmpty() {
  impl_->window.clear(sf::Color::Black);
  impl_->window.display();
}

float DesktopBackend::frostShare() const {
  return impl_->frostShare;
}

int DesktopBackend::drawCalls() const {
  return impl_->renderer ? impl_->renderer->drawCalls() : 0;
}

void DesktopBackend::Render(Scene& scene) {
  impl_->Draw(scene);
}

std::int64_t DesktopBackend::Run(Scene& scene) {
  Impl& m = *impl_;
  sf::Clock clock;
  std::int64_t run = 0;
  bool closed = false;
  float dt = 1.0f / kMaxFrameRate;
  while (m.window.isOpen() && !closed && !m.device.quitRequested() && !scene.hasQuit() &&
         (m.options.frames < 0 || run < m.options.frames)) {
    m.ApplyFrameLimit(scene);
    m.Pump(scene, closed);
    if (closed)
      break;
    m.mouse.BeginFrame();
    if (m.options.beforeFrame)
      m.options.beforeFrame(scene);
    // Clicks land on what the player saw in the last frame.
    m.input.Update(*scene.services().pointer, m.layout, scene, gameSize());
    scene.RunFrame(m.options.frameTime ? m.options.frameTime(scene, dt) : dt);
    if (m.options.overlays)
      m.options.overlays->Step(dt);
    if (m.audio)
      m.audio->Sync();
    if (m.options.afterFrame)
      m.options.afterFrame(scene);
    m.Draw(scene);
    ++run;
    const float took = std::min(clock.restart().asSeconds(), kLongestFrame);
    if (!m.options.fixedStep)
      dt = took;
  }
  scene.Quit();
  if (!m.options.screenshotPath.empty())
    SaveScreenshot(m.options.screenshotPath);
  m.window.close();
  return run;
}

bool DesktopBackend::SaveScreenshot(const std::string& path) {
  Impl& m = *impl_;
  if (!m.drawn || m.shot.getSize().x == 0) {
    m.log.Error("No frame was drawn; no screenshot written to " + path);
    return false;
  }
  // The game picture without the bars.
  const sf::Image whole = m.shot.copyToImage();
  sf::Image image;
  image.create(m.area.x, m.area.y);
  image.copy(whole, 0, 0,
             sf::IntRect(static_cast<int>(m.areaOrigin.x), static_cast<int>(m.areaOrigin.y),
                         static_cast<int>(m.area.x), static_cast<int>(m.area.y)));
  if (!image.saveToFile(path)) {
    m.log.Error("Could not write the screenshot " + path);
    return false;
  }
  m.log.Info("Screenshot written to " + path);
  return true;
}

}  // namespace eggfall
