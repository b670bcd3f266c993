/*
 * Runs a scene in the page's canvas. Open makes the WebGL context, the renderer and the event
 * callbacks, and has to succeed before Run hands Frame to the browser's animation loop. Events
 * arrive between frames and go to the overlay under them, else to the pointer, which the next
 * Frame passes to the UI before stepping and drawing the scene. The callbacks and the loop hold a
 * raw pointer to the shared Impl, so the window must outlive them.
 */
#include "platform/render/browser/BrowserWindow.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/device/SystemDevice.h"
#include "platform/render/browser/BrowserAssets.h"
#include "platform/render/browser/BrowserPointer.h"
#include "platform/render/browser/GlBatch.h"
#include "platform/render/browser/StbTextLayout.h"
#include "platform/render/browser/WebGlOverlayCanvas.h"
#include "platform/render/browser/WebGlRenderer.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"

namespace eggfall {

namespace {
constexpr const char* kCanvas = "#canvas";
constexpr double kFrameMs = 1000.0 / 60.0;
// An animation frame that comes this much early still runs: displays at 60
// Hz deliver frames a little under 16.7 ms apart.
constexpr double kEarlyMs = 2.0;
// A frame that took longer (a stall, a hidden page) counts as this long,
// so nothing jumps across the screen afterwards.
constexpr float kLongestFrame = 0.1f;

// The canvas's place on the page, in CSS pixels.
struct CanvasBox {
  double left = 0, top = 0, width = 1, height = 1;
};

// The box is measured from the viewport's corner, as clientX and clientY of the events are, so the
// two can be subtracted directly.
CanvasBox ReadCanvasBox() {
  CanvasBox box;
  box.left = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().left; });
  box.top = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().top; });
  box.width = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().width; });
  box.height = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().height; });
  return box;
}
}  // namespace

struct BrowserWindow::Impl {
  Impl(Log& l, SystemDevice& d, BrowserAssets& a) : log(l), device(d), assets(a) {}

  Log& log;
  SystemDevice& device;
  BrowserAssets& assets;
  Options options;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  GlBatch batch;
  std::unique_ptr<StbTextLayout> text;
  std::unique_ptr<WebGlRenderer> renderer;
  BrowserPointer pointer;
  UiLayout layout;
  UiInput input;
  Scene* scene = nullptr;
  CanvasBox box;
  int width = 540, height = 960;
  // Negative until the first frame has run, which therefore has no elapsed time to measure and
  // keeps the default dt.
  double lastFrameAt = -1;
  float dt = 1.0f / 60;
  long long run = 0;
  bool quit = false;
  bool online = true;
  double peakMs = 0, totalMs = 0;
  long long measured = 0;

  // Page (CSS) pixels to game pixels from the top left.
  Vector2 ToGame(double clientX, double clientY) const {
    return {static_cast<float>((clientX - box.left) * width / box.width),
            static_cast<float>((clientY - box.top) * height / box.height)};
  }

  // Sizes the canvas in device pixels: 360 CSS pixels at a ratio of 2 give 720. The minimum of 9
  // by 16 keeps a collapsed canvas from giving a zero size.
  void FitCanvas() {
    box = ReadCanvasBox();
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = std::max(9, static_cast<int>(std::lround(box.width * ratio)));
    const int h = std::max(16, static_cast<int>(std::lround(box.height * ratio)));
    // Setting a canvas's size clears it, even to the same value, so this is done only on a change.
    if (w != width || h != height) {
      width = w;
      height = h;
      emscripten_set_canvas_element_size(kCanvas, w, h);
    }
    device.SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
    pointer.SetHeight(static_cast<float>(height));
  }

  Overlay* OverlayAt(Vector2 at) const {
    if (!options.overlays || !options.overlays->AnyVisible())
      return nullptr;
    return options.overlays->TopAt(at);
  }

  // An overlay under the point comes first. The game's own press is let go before the overlay
  // hears of this one, so the game is not left holding a button behind it.
  void Down(Vector2 at, bool touch, long finger, bool& taken) {
    if (Overlay* top = OverlayAt(at)) {
      pointer.ReleaseIfHeld();
      top->PointerDown(at);
      taken = true;
      return;
    }
    if (touch)
      taken = pointer.TouchDown(finger, at.x, at.y) || taken;
    else
      pointer.MouseDown(at.x, at.y);
  }

  // The overlay under the lift gets it, wherever the press began; the game's press ends too, or it
  // would stay held.
  void Up(Vector2 at, bool touch, long finger) {
    if (Overlay* top = OverlayAt(at)) {
      top->PointerUp(at);
      pointer.ReleaseIfHeld();
      return;
    }
    if (touch)
      pointer.TouchUp(finger, at.x, at.y);
    else
      pointer.MouseUp(at.x, at.y);
  }

  // Asked once a frame, and acts only on a change. `online` starts true, so a page that opens
  // offline is reported in its first frame.
  void WatchOnline() {
    const bool now = EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
    if (now == online)
      return;
    online = now;
    log.Info(now ? "The browser is online" : "The browser is offline");
    device.SetInternetReachability(now ? NetworkReachability::ReachableViaLocalArea
                                       : NetworkReachability::NotReachable);
  }

  // Later layers cover earlier ones: world, UI, then overlays. The layout computed here is kept,
  // and the next frame's input is tested against it.
  void Draw() {
    glViewport(0, 0, width, height);
    const Vector2 size{static_cast<float>(width), static_cast<float>(height)};
    renderer->DrawWorld(*scene, size);
    layout.Compute(*scene, size);
    renderer->DrawUi(layout, size);
    if (options.overlays && options.overlays->AnyVisible()) {
      WebGlOverlayCanvas canvas(batch, assets, text.get(), size);
      options.overlays->Draw(canvas);
    }
  }

  void Frame() {
    if (quit)
      return;
    const double now = emscripten_get_now();
    // The limit is about 14.7 ms. On a 120 Hz display the callback after 8.3 ms is skipped and the
    // one after 16.7 ms runs; lastFrameAt stays unchanged on a skip, so the time adds up.
    if (lastFrameAt >= 0 && now - lastFrameAt < kFrameMs - kEarlyMs)
      return;
    // With fixedStep dt stays at 1/60 whatever the clock says. Otherwise a stall of 5 seconds
    // counts as 0.1.
    if (lastFrameAt >= 0 && !options.fixedStep)
      dt = std::min(static_cast<float>((now - lastFrameAt) / 1000.0), kLongestFrame);
    lastFrameAt = now;
    FitCanvas();
    WatchOnline();
    Scene& s = *scene;
    // A negative `frames` means no limit. With 300, the check stops the callback after the 300th
    // frame, before any step or drawing.
    if (device.quitRequested() || s.hasQuit() || (options.frames >= 0 && run >= options.frames)) {
      Stop();
      return;
    }
    pointer.BeginFrame();
    if (options.beforeFrame)
      options.beforeFrame(s);
    // Clicks land on what the player saw in the last frame.
    input.Update(*s.services().pointer, layout, s,
                 {static_cast<float>(width), static_cast<float>(height)});
    // frameTime can change the step the scene gets; the overlays still move by the plain dt.
    s.RunFrame(options.frameTime ? options.frameTime(s, dt) : dt);
    if (options.overlays)
      options.overlays->Step(dt);
    if (options.afterFrame)
      options.afterFrame(s);
    Draw();
    ++run;
    // The frame's own work (the game's step and the GL calls that draw it),
    // past the first second's loading of pictures and glyphs.
    const double took = emscripten_get_now() - now;
    // `run` is already counted up here, so frame 61 is the first one measured.
    if (run > 60) {
      peakMs = std::max(peakMs, took);
      totalMs += took;
      ++measured;
    }
  }

  // The scene may have asked to quit itself, so Quit is called only if it has not. The quit option
  // runs last, once the loop is cancelled and the scene told.
  void Stop() {
    quit = true;
    emscripten_cancel_main_loop();
    if (!scene->hasQuit())
      scene->Quit();
    log.Info("The game quit after " + std::to_string(run) + " frames");
    if (options.quit)
      options.quit();
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    Impl& m = *static_cast<Impl*>(self);
    // Read again for each event, as the page may have scrolled or changed its layout since the
    // last frame.
    m.box = ReadCanvasBox();
    bool taken = false;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      // The list also holds fingers that did not cause this event; handling those would press or
      // lift them again.
      if (!t.isChanged)
        continue;
      const Vector2 at = m.ToGame(t.clientX, t.clientY);
      switch (type) {
        case EMSCRIPTEN_EVENT_TOUCHSTART:
          m.Down(at, true, t.identifier, taken);
          break;
        case EMSCRIPTEN_EVENT_TOUCHMOVE:
          m.pointer.TouchMove(t.identifier, at.x, at.y);
          break;
        // Touch end and touch cancel both count as a lift, so a cancelled touch does not leave the
        // pointer held.
        default:
          m.Up(at, true, t.identifier);
          break;
      }
    }
    // Taken from the page: no scrolling, zooming or mouse events after it.
    return EM_TRUE;
  }

  // Only the left button, number 0, presses and lifts. Moves and lifts are heard on the whole
  // document, so they return false and stay available to the rest of the page.
  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    Impl& m = *static_cast<Impl*>(self);
    m.box = ReadCanvasBox();
    const Vector2 at = m.ToGame(e->clientX, e->clientY);
    bool taken = false;
    switch (type) {
      case EMSCRIPTEN_EVENT_MOUSEDOWN:
        if (e->button == 0)
          m.Down(at, false, 0, taken);
        return EM_TRUE;
      case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button == 0)
          m.Up(at, false, 0);
        return EM_FALSE;
      default:
        m.pointer.MouseMove(at.x, at.y);
        return EM_FALSE;
    }
  }

  // Keys go only to a full-window overlay; without one the page keeps them. Keydown handles the
  // named keys and returns false for the rest, because consuming a keydown would stop the browser
  // from sending the keypress that carries the character.
  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    Impl& m = *static_cast<Impl*>(self);
    Overlay* top = m.options.overlays ? m.options.overlays->TopFullWindow() : nullptr;
    if (!top)
      return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_KEYPRESS) {
      // Control characters arrive as keys.
      if (e->charCode >= 0x20 && e->charCode != 0x7f)
        top->TextEntered(static_cast<char32_t>(e->charCode));
      return EM_TRUE;
    }
    const std::string key = e->key;
    if (key == "Enter")
      top->KeyPressed(OverlayKey::Enter);
    else if (key == "Escape")
      top->KeyPressed(OverlayKey::Escape);
    else if (key == "Backspace")
      top->KeyPressed(OverlayKey::Backspace);
    else if (key == "Tab")
      top->KeyPressed(OverlayKey::Tab);
    else
      return EM_FALSE;
    return EM_TRUE;
  }

  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    Impl& m = *static_cast<Impl*>(self);
    // The callback is set in Open, so the page can be hidden before Run has given a scene.
    if (!m.scene)
      return EM_FALSE;
    m.log.Info(e->hidden ? "The page was hidden" : "The page is shown again");
    if (e->hidden)
      m.pointer.ReleaseIfHeld();
    m.scene->AppFocus(!e->hidden);
    return EM_FALSE;
  }

  static void OnAnimationFrame(void* self) { static_cast<Impl*>(self)->Frame(); }
};

BrowserWindow::BrowserWindow(Log& log, SystemDevice& device, BrowserAssets& assets)
    : impl_(std::make_unique<Impl>(log, device, assets)) {}

BrowserWindow::~BrowserWindow() = default;

// Returns false when there is no WebGL context or the shader fails, before any callback is set. A
// missing font is no failure: the renderer is then given a null text layout.
bool BrowserWindow::Open(const Options& options) {
  Impl& m = *impl_;
  m.options = options;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  // Without alpha the browser does not blend the canvas with the page behind it.
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  // Kept for a screenshot of the canvas (the tests and the README's picture).
  attributes.preserveDrawingBuffer = EM_TRUE;
  m.context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (m.context <= 0) {
    m.log.Error("This browser gives no WebGL context; the game cannot draw");
    return false;
  }
  // The context must be current before the batch makes its first GL calls.
  emscripten_webgl_make_context_current(m.context);
  std::string error;
  if (!m.batch.Init(&error)) {
    m.log.Error("The WebGL shader did not compile: " + error);
    return false;
  }
  m.text = std::make_unique<StbTextLayout>(m.assets.FontBytes());
  if (!m.text->ok()) {
    m.log.Warning("The font could not be read; labels draw without it");
    m.text.reset();
  }
  m.renderer = std::make_unique<WebGlRenderer>(m.batch, m.assets, m.text.get());
  // Zero differs from any size FitCanvas can give, so the canvas element is sized even if the
  // result equals the default 540 by 960.
  m.width = m.height = 0;
  m.FitCanvas();
  void* self = &m;
  emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, Impl::OnTouch);
  emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, Impl::OnTouch);
  emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, Impl::OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, Impl::OnTouch);
  emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, Impl::OnMouse);
  // A drag that leaves the canvas still ends where the button comes up.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, Impl::OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, Impl::OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Impl::OnKey);
  emscripten_set_keypress_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Impl::OnKey);
  emscripten_set_visibilitychange_callback(self, EM_TRUE, Impl::OnVisibility);
  m.log.Info("Game canvas open: " + std::to_string(m.width) + "x" + std::to_string(m.height));
  return true;
}

Pointer& BrowserWindow::pointer() {
  return impl_->pointer;
}

// Null before Open and when the font could not be read.
const TextLayout* BrowserWindow::textLayout() const {
  return impl_->text.get();
}

// A rate of 0 follows the browser's animation frames, and EM_FALSE makes this return at once, so
// `scene` must live on until the loop stops.
void BrowserWindow::Run(Scene& scene) {
  impl_->scene = &scene;
  emscripten_set_main_loop_arg(Impl::OnAnimationFrame, impl_.get(), 0, EM_FALSE);
}

long long BrowserWindow::framesRun() const {
  return impl_->run;
}

double BrowserWindow::peakFrameMs() const {
  return impl_->peakMs;
}

// Gives 0 until more than 60 frames have run, which also avoids dividing by zero.
double BrowserWindow::meanFrameMs() const {
  return impl_->measured ? impl_->totalMs / static_cast<double>(impl_->measured) : 0;
}

int BrowserWindow::drawCalls() const {
  return impl_->renderer ? impl_->renderer->drawCalls() : 0;
}

const UiLayout& BrowserWindow::layout() const {
  return impl_->layout;
}

Vector2 BrowserWindow::gameSize() const {
  return {static_cast<float>(impl_->width), static_cast<float>(impl_->height)};
}

}  // namespace eggfall
