#include "app/window/window_app.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/render/renderer.h"
#include "app/window/frame_pacer.h"
#include "app/window/input_mapper.h"
#include "app/window/kept_frame.h"
#include "app/window/sdl_sound.h"

namespace lumora {
namespace {

template <class T, void (*Free)(T*)>
struct SdlDeleter {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter<SDL_Window, SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_Renderer, SDL_DestroyRenderer>>;
using CursorPtr = std::unique_ptr<SDL_Cursor, SdlDeleter<SDL_Cursor, SDL_FreeCursor>>;

// Ends the video subsystem when the window app returns, however it returns.
struct VideoSession {
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  ~VideoSession() {
    if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
};

// Puts the runtime's previous sound backend back when the window app returns.
struct SoundSession {
  Runtime& rt;
  bool installed = false;
  ~SoundSession() {
    if (installed) rt.sound().setBackend(std::make_unique<NullSoundBackend>());
  }
};

// Events after which the window's pixels must all be drawn again.
bool losesTheFrame(const SDL_Event& e) {
  if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) return true;
  if (e.type != SDL_WINDOWEVENT) return false;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      return true;
    default:
      return false;
  }
}

bool fullFramesFromEnvironment() {
  const char* v = std::getenv("LUMORA_FULL_FRAMES");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace

int runWindowApp(Runtime& rt, const WindowOptions& opts) {
  // The screen saver may run until the app asks to keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  VideoSession video;
  if (!video.ok) {
    rt.diag(std::string("cannot start the display: ") + SDL_GetError());
    return 1;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (opts.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  WindowPtr window(SDL_CreateWindow(opts.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    opts.width > 0 ? opts.width : 1280, opts.height > 0 ? opts.height : 720, flags));
  if (!window) {
    rt.diag(std::string("cannot open the window: ") + SDL_GetError());
    return 1;
  }
  SDL_SetWindowMinimumSize(window.get(), 320, 180);
  RendererPtr sdlRenderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED));
  if (!sdlRenderer) sdlRenderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!sdlRenderer) {
    rt.diag(std::string("cannot draw in the window: ") + SDL_GetError());
    return 1;
  }

  SoundSession sound{rt};
  if (opts.sound) {
    auto backend = std::make_unique<SdlSoundBackend>();
    if (!backend->ready()) rt.diag(backend->problem() + "; the app runs without sound");
    rt.sound().setBackend(std::move(backend));
    sound.installed = true;
  }

  RenderOptions renderOptions;
  renderOptions.fontDir = opts.fontDir;
  Renderer renderer(sdlRenderer.get(), renderOptions);
  bool fullFrames = opts.fullFrames || fullFramesFromEnvironment();
  renderer.setFullFrames(fullFrames);
  KeptFrame kept(sdlRenderer.get());
  InputMapper input(rt);
  if (opts.logInput)
    input.onTouch([&rt](const StagePoint& p, const std::string& hitPath) {
      rt.diag("touch " + std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y)) + " on " + hitPath);
    });
  CursorPtr arrow(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
  CursorPtr hand(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND));
  bool handShown = false;
  int keepAwakeSeen = rt.lifecycle().keepAwakeRequests();
  bool reported = false;

  auto windowView = [&](int& w, int& h) {
    SDL_GetWindowSize(window.get(), &w, &h);
    return Renderer::viewFor(*rt.stage(), w, h);
  };
  auto updateCursor = [&] {
    const auto& p = input.pointer();
    bool want = p && showsHandCursor(rt.hitTest(p->x, p->y));
    if (want != handShown && arrow && hand) {
      SDL_SetCursor(want ? hand.get() : arrow.get());
      handShown = want;
    }
  };

  FramePacer pacer(rt.fps(), FramePacer::Clock::now());
  while (!input.closeRequested() && !rt.lifecycle().exitRequested()) {
    // Sleep in the event queue until the next frame is due or input comes.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(pacer.untilNext(FramePacer::Clock::now()));
    SDL_Event e;
    bool got = wait.count() > 0 ? SDL_WaitEventTimeout(&e, static_cast<int>(wait.count())) : SDL_PollEvent(&e);
    if (got) {
      do {
        int w = 0, h = 0;
        Letterbox view = windowView(w, h);
        if (losesTheFrame(e)) {
          if (e.type != SDL_WINDOWEVENT) kept.lose();
          renderer.invalidate();
        }
        input.handle(e, view, w, h);
        if (e.type == SDL_MOUSEMOTION) updateCursor();
      } while (!input.closeRequested() && !rt.lifecycle().exitRequested() && SDL_PollEvent(&e));
    }
    if (input.closeRequested() || rt.lifecycle().exitRequested()) break;
    auto now = FramePacer::Clock::now();
    if (!pacer.due(now)) continue;
    rt.tick();
    pacer.ticked(now);
    if (rt.lifecycle().exitRequested()) break;

    if (rt.lifecycle().keepAwakeRequests() != keepAwakeSeen) {
      keepAwakeSeen = rt.lifecycle().keepAwakeRequests();
      SDL_DisableScreenSaver();
    }
    if (kept.bind()) renderer.invalidate();
    if (!renderer.draw(*rt.stage()).empty()) kept.present();
    updateCursor();  // the tree under a still pointer changes too
    if (!reported && (!renderer.fontProblem().empty() || !renderer.imageProblem().empty())) {
      reported = true;  // once: the same trouble would repeat every frame
      rt.diag(renderer.fontProblem().empty() ? renderer.imageProblem() : renderer.fontProblem());
    }
  }
  return 0;
}

}  // namespace lumora
