#include "app/render/image_cache.h"

#include <SDL_image.h>

namespace lumora {

ImageCache::~ImageCache() { clear(); }

void ImageCache::clear() {
  while (!entries_.empty()) drop(entries_.begin());
}

void ImageCache::drop(std::list<Entry>::iterator it) {
  if (it->image.texture) SDL_DestroyTexture(it->image.texture);
  entries_.erase(it);
}

const ImageCache::Image& ImageCache::get(SDL_Renderer* renderer, const Png& png) {
  static const Image none;
  if (!png || png->empty()) return none;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->bytes.expired()) {  // its buffer is gone; the address may be reused
      auto gone = it++;
      drop(gone);
      continue;
    }
    if (it->address == png.get()) {
      entries_.splice(entries_.begin(), entries_, it);
      return entries_.front().image;
    }
    ++it;
  }
  ++decodes_;
  Image img;
  SDL_RWops* rw = SDL_RWFromConstMem(png->data(), static_cast<int>(png->size()));
  SDL_Surface* surface = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
  if (surface) {
    img.texture = SDL_CreateTextureFromSurface(renderer, surface);
    img.width = surface->w;
    img.height = surface->h;
    SDL_FreeSurface(surface);
    if (img.texture) SDL_SetTextureBlendMode(img.texture, SDL_BLENDMODE_BLEND);
  }
  if (!img.texture && problem_.empty()) problem_ = std::string("a bitmap could not be decoded: ") + IMG_GetError();
  entries_.push_front(Entry{png.get(), png, img});
  while (entries_.size() > maxEntries_) drop(std::prev(entries_.end()));
  return entries_.front().image;
}

}  // namespace lumora
