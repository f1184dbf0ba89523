/*
 * Runs the app in an SDL window with one loop that waits, takes input, ticks and draws. Events
 * pass through the InputMapper; after a due tick the canvas's renderer draws the stage and the
 * canvas sends the rectangles it returns to the display. The local objects are destroyed in
 * reverse order of declaration, so the cursors, canvas and window are gone before the video
 * subsystem ends. Keep that order when adding another one.
 */
#include "app/window/window_app.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/render/renderer.h"
#include "app/window/frame_pacer.h"
#include "app/window/input_mapper.h"
#include "app/window/window_canvas.h"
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
using CursorPtr = std::unique_ptr<SDL_Cursor, SdlDeleter<SDL_Cursor, SDL_FreeCursor>>;

// Ends the video subsystem when the window app returns, however it returns.
struct VideoSession {
  // SDL counts the starts of a subsystem, so the destructor may quit only after a start that
  // succeeded.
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

bool fullFramesFromEnvironment() {
  const char* v = std::getenv("LUMORA_FULL_FRAMES");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace

int runWindowApp(Runtime& rt, const WindowOptions& opts) {
  // The screen saver may run until the app asks to keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The Android back button then arrives as a key event instead of leaving the app.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // The window's surface in plain memory, sent to the display by the
  // rectangle: no GPU context that copies and swaps whole frames.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  SoundSession sound{rt};
  if (opts.sound) {
    auto backend = std::make_unique<SdlSoundBackend>();
    // A backend without a device is installed all the same: its play() and stopAll() return early.
    if (!backend->ready()) rt.diag(backend->problem() + "; the app runs without sound");
    rt.sound().setBackend(std::move(backend));
    sound.installed = true;
  }

  RenderOptions renderOptions;
  renderOptions.fontDir = opts.fontDir;
  WindowCanvas canvas(window.get(), renderOptions);
  canvas.setFullFrames(opts.fullFrames || fullFramesFromEnvironment());
  // This first call makes the renderer, so a window that cannot be drawn in ends the run here.
  // Inside the loop a null only skips the drawing.
  if (!canvas.renderer()) {
    rt.diag(std::string("cannot draw in the window: ") + SDL_GetError());
    return 1;
  }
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

  // Mouse events come in window coordinates, so the view is worked out from the window's size and
  // not from its pixel size, which can be larger on a high-DPI display.
  auto windowView = [&](int& w, int& h) {
    SDL_GetWindowSize(window.get(), &w, &h);
    return Renderer::viewFor(*rt.stage(), w, h);
  };
  auto updateCursor = [&] {
    const auto& p = input.pointer();
    bool want = p && showsHandCursor(rt.hitTest(p->x, p->y));
    // SDL is called only when the cursor has to change. If either cursor could not be made, the
    // default one stays.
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
    // The wait is rounded up to whole milliseconds, so 16.4 ms left becomes 17 and the loop does
    // not wake just short of the frame. When a frame is already due, the queue is polled without
    // sleeping, so a late loop still takes input.
    bool got = wait.count() > 0 ? SDL_WaitEventTimeout(&e, static_cast<int>(wait.count())) : SDL_PollEvent(&e);
    if (got) {
      do {
        int w = 0, h = 0;
        Letterbox view = windowView(w, h);
        if (e.type == SDL_WINDOWEVENT) {
          // A size change makes SDL's old window surface invalid, so the renderer on it is dropped
          // before the next draw. An expose or restore keeps the renderer and only has it redraw
          // everything.
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) canvas.lose();
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED) canvas.exposed();
        }
        input.handle(e, view, w, h);
        if (e.type == SDL_MOUSEMOTION) updateCursor();
      } while (!input.closeRequested() && !rt.lifecycle().exitRequested() && SDL_PollEvent(&e));
    }
    if (input.closeRequested() || rt.lifecycle().exitRequested()) break;
    auto now = FramePacer::Clock::now();
    // Input can end the wait early; the loop then goes back to sleep for the rest of the time, so
    // a stream of events does not speed up the ticks.
    if (!pacer.due(now)) continue;
    rt.tick();
    pacer.ticked(now);
    if (rt.lifecycle().exitRequested()) break;

    if (rt.lifecycle().keepAwakeRequests() != keepAwakeSeen) {
      keepAwakeSeen = rt.lifecycle().keepAwakeRequests();
      SDL_DisableScreenSaver();
    }
    Renderer* renderer = canvas.renderer();
    // The tick has already run, so the app's time goes on while nothing can be drawn.
    if (!renderer) continue;  // the window has no surface this moment (minimised)
    canvas.present(renderer->draw(*rt.stage()));
    updateCursor();  // the tree under a still pointer changes too
    if (!reported && (!renderer->fontProblem().empty() || !renderer->imageProblem().empty())) {
      reported = true;  // once: the same trouble would repeat every frame
      rt.diag(renderer->fontProblem().empty() ? renderer->imageProblem() : renderer->fontProblem());
    }
  }
  return 0;
}

}  // namespace lumora
