#pragma once
// Bitmaps decoded once: one texture per PNG byte buffer, found by the buffer's
// address and dropped once the buffer is gone.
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
    SDL_Texture* texture = nullptr;  // null when the bytes are not a picture
    int width = 0, height = 0;
  };

  explicit ImageCache(std::size_t maxEntries = 128) : maxEntries_(maxEntries < 1 ? 1 : maxEntries) {}
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The decoded picture of png; a buffer that does not decode is remembered as
  // such and not tried again (problem() says why).
  const Image& get(SDL_Renderer* renderer, const Png& png);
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
  std::string problem_;
};

}  // namespace lumora
