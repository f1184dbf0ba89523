#pragma once
// Bitmaps decoded once: one picture per PNG byte buffer, found by the buffer's
// address and dropped once the buffer is gone. The picture is kept as pixels,
// to be scaled to each size it is drawn at.
#include <SDL.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace lumora {

class ImageCache {
 public:
  using Png = std::shared_ptr<const std::vector<std::uint8_t>>;
  struct Image {
    SDL_Surface* surface = nullptr;  // ARGB8888; null when the bytes are not a picture
    int width = 0, height = 0;
    std::uint64_t serial = 0;  // tells decoded pictures apart, even at a reused address
    bool opaque = false;       // every pixel's alpha is full: drawn without blending
  };

  explicit ImageCache(std::size_t maxEntries = 128) : maxEntries_(maxEntries < 1 ? 1 : maxEntries) {}
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The decoded picture of png; a buffer that does not decode is remembered as
  // such and not tried again (problem() says why).
  const Image& get(const Png& png);
  void clear();
  std::size_t size() const { return entries_.size(); }
  int decodeCount() const { return decodes_; }
  const std::string& problem() const { return problem_; }

 private:
  struct Entry {
    const void* address;
    std::weak_ptr<const std::vector<std::uint8_t>> bytes;
    Image image;
  };
  void drop(std::list<Entry>::iterator it);
  std::size_t maxEntries_;
  std::list<Entry> entries_;  // most recently used first
  int decodes_ = 0;
  std::uint64_t lastSerial_ = 0;
  std::string problem_;
};

}  // namespace lumora
