/*
 * Turns PNG buffers into ARGB8888 surfaces and keeps them in a list ordered by last use. A lookup
 * walks the list, dropping entries whose buffer is gone; a miss checks the header, decodes,
 * converts and puts the result in front. The list owns the surfaces, so entries leave it through
 * drop().
 */
#include "app/render/image_cache.h"

#include <SDL_image.h>

#include <algorithm>

namespace lumora {
namespace {

// Pictures larger than this are refused before decoding: a hostile header
// must not make the app allocate gigabytes.
constexpr std::uint32_t MaxSide = 8192;

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Reads the size from the PNG header; false when the bytes are no PNG or too large.
bool plausiblePng(const std::vector<std::uint8_t>& b, std::string& why) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 24 bytes reach to the end of the height: width is at 16, height at 20. The upper limit
  // keeps the size within the int that SDL takes.
  if (b.size() < 24 || !std::equal(signature, signature + 8, b.begin()) || b.size() > 0x7FFFFFFF) {
    why = "the bytes are not a PNG picture";
    return false;
  }
  std::uint32_t w = bigEndian32(&b[16]), h = bigEndian32(&b[20]);
  if (w == 0 || h == 0 || w > MaxSide || h > MaxSide) {
    why = "the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", larger than the app draws";
    return false;
  }
  return true;
}

bool everyPixelOpaque(const SDL_Surface& s) {
  for (int y = 0; y < s.h; ++y) {
    // Rows are stepped by pitch, which may be more than four bytes per pixel times the width.
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch);
    for (int x = 0; x < s.w; ++x)
      if ((row[x] >> 24) != 0xFF) return false;
  }
  return true;
}

}  // namespace

ImageCache::~ImageCache() { clear(); }

// Leaves lastSerial_ alone, so a picture decoded later never shares a serial with one dropped
// here.
void ImageCache::clear() {
  while (!entries_.empty()) drop(entries_.begin());
}

void ImageCache::drop(std::list<Entry>::iterator it) {
  if (it->image.surface) SDL_FreeSurface(it->image.surface);
  entries_.erase(it);
}

// The reference holds until its entry is dropped, which a later get() may do.
const ImageCache::Image& ImageCache::get(const Png& png) {
  static const Image none;
  if (!png || png->empty()) return none;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->bytes.expired()) {  // its buffer is gone; the address may be reused
      // Steps on first, because erasing the entry invalidates its iterator.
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
  std::string why;
  SDL_Surface* surface = nullptr;
  if (plausiblePng(*png, why)) {
    SDL_RWops* rw = SDL_RWFromConstMem(png->data(), static_cast<int>(png->size()));
    surface = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
    if (!surface) why = std::string("a bitmap could not be decoded: ") + IMG_GetError();
  }
  if (surface) {
    img.surface = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    img.width = surface->w;
    img.height = surface->h;
    img.serial = ++lastSerial_;
    SDL_FreeSurface(surface);
    if (!img.surface) why = std::string("a bitmap could not be converted: ") + SDL_GetError();
    else img.opaque = everyPixelOpaque(*img.surface);
  }
  // Keeps the first problem; later ones do not replace it.
  if (!img.surface && problem_.empty()) problem_ = why;
  // Failures are stored too, with a null surface, so the next lookup finds them. The limit is at
  // least 1, so the trimming that follows cannot drop this new front entry.
  entries_.push_front(Entry{png.get(), png, img});
  while (entries_.size() > maxEntries_) drop(std::prev(entries_.end()));
  return entries_.front().image;
}

}  // namespace lumora
