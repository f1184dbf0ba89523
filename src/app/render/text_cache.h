#pragma once
// Textures of drawn text, kept while they are used and bounded in count and in
// bytes so that memory stays flat however many texts the app shows.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace lumora {

struct TextKey {
  std::string text;
  int pixelSize = 0;
  bool bold = false;
  std::uint32_t colour = 0;
  int wrapWidth = 0;  // in pixels; 0 when the text does not wrap
  int align = 0;
  bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
  std::size_t operator()(const TextKey& k) const;
};

struct TextBlock {
  SDL_Texture* texture = nullptr;  // null for a text that draws nothing
  int width = 0, height = 0;       // pixels
  int lineCount = 0;
};

class TextCache {
 public:
  explicit TextCache(std::size_t maxEntries = 512, std::size_t maxBytes = 48u << 20);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The block for key, built by make on a miss. The block stays valid until the
  // next call.
  const TextBlock& get(const TextKey& key, const std::function<TextBlock()>& make);
  void clear();
  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    TextKey key;
    TextBlock block;
  };
  void evictOverBounds();
  std::size_t maxEntries_, maxBytes_;
  std::size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<TextKey, std::list<Entry>::iterator, TextKeyHash> index_;
};

}  // namespace lumora
