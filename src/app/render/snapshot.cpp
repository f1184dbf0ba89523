/*
 * Draws a stage once, at its own size, into a surface in memory and saves that as a PNG. One
 * function picks the font folder and hands over to the other, which reports failure by returning
 * false with a message in error.
 */
#include "app/render/snapshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/render/renderer.h"
#include "platform/runtime.h"

namespace lumora {

// error is left untouched on success, so callers should go by the result.
bool writeSnapshotWithFonts(Stage& stage, const std::string& pngFile, const std::string& fontDir,
                            std::string& error) {
  if (pngFile.empty()) {
    error = "no file name";
    return false;
  }
  // The limits apply after rounding: a width of 0.4 becomes 0 and is refused, while 8192.4 becomes
  // 8192 and passes.
  int w = static_cast<int>(std::lround(stage.width)), h = static_cast<int>(std::lround(stage.height));
  if (w < 1 || h < 1 || w > 8192 || h > 8192) {
    error = "the stage size " + std::to_string(w) + "x" + std::to_string(h) + " cannot be drawn";
    return false;
  }
  // A software renderer on a plain surface needs no video driver, so this works with no display at all.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
  if (!surface) {
    error = std::string("cannot make a surface: ") + SDL_GetError();
    return false;
  }
  // Declared after the surface so that it is destroyed first, as it draws into that surface.
  std::unique_ptr<SDL_Renderer, decltype(&SDL_DestroyRenderer)> target(SDL_CreateSoftwareRenderer(surface.get()),
                                                                       SDL_DestroyRenderer);
  if (!target) {
    error = std::string("cannot make a software renderer: ") + SDL_GetError();
    return false;
  }
  {
    RenderOptions options;
    options.fontDir = fontDir.empty() ? DefaultFontDir : fontDir;
    Renderer renderer(target.get(), options);
    renderer.draw(stage);
    // SDL may hold drawing commands back; presenting carries them out, so the surface has its
    // pixels before it is saved.
    SDL_RenderPresent(target.get());
    if (!renderer.fontProblem().empty()) {
      error = renderer.fontProblem();  // a picture without its text would mislead whoever looks at it
      return false;
    }
  }  // the renderer's textures go before the software renderer

  std::error_code ec;
  auto parent = std::filesystem::path(pngFile).parent_path();
  // A bare file name has no parent to create. A failure here is not reported by itself; it shows
  // when the save below fails.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (IMG_SavePNG(surface.get(), pngFile.c_str()) != 0) {
    error = "cannot write " + pngFile + ": " + IMG_GetError();
    return false;
  }
  return true;
}

bool writeSnapshot(Stage& stage, const std::string& pngFile, std::string& error) {
  std::string fontDir = Runtime::exists() ? Runtime::current().setting("FontDir", DefaultFontDir) : DefaultFontDir;
  return writeSnapshotWithFonts(stage, pngFile, fontDir, error);
}

}  // namespace lumora
