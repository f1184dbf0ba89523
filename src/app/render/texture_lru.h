#pragma once
// Textures kept while they are used, bounded in count and in bytes so that
// memory stays flat however many different ones the app shows.
#include <SDL.h>

#include <functional>
#include <list>
#include <unordered_map>

namespace lumora {

// Value has `SDL_Texture* texture` (may be null) and `int width, height`.
template <class Key, class Value, class Hash>
class TextureLru {
 public:
  TextureLru(std::size_t maxEntries, std::size_t maxBytes)
      : maxEntries_(maxEntries < 1 ? 1 : maxEntries), maxBytes_(maxBytes) {}
  ~TextureLru() { clear(); }
  TextureLru(const TextureLru&) = delete;
  TextureLru& operator=(const TextureLru&) = delete;

  // The value for key, made by make on a miss; valid until the next call.
  const Value& get(const Key& key, const std::function<Value()>& make) {
    if (auto it = index_.find(key); it != index_.end()) {
      entries_.splice(entries_.begin(), entries_, it->second);
      return entries_.front().value;
    }
    entries_.push_front(Entry{key, make()});
    index_[key] = entries_.begin();
    bytes_ += bytesOf(entries_.front().value);
    // The newest entry stays even when it alone is over the byte bound: it is drawn now.
    while (entries_.size() > 1 && (entries_.size() > maxEntries_ || bytes_ > maxBytes_)) {
      Entry& old = entries_.back();
      bytes_ -= bytesOf(old.value);
      if (old.value.texture) SDL_DestroyTexture(old.value.texture);
      index_.erase(old.key);
      entries_.pop_back();
    }
    return entries_.front().value;
  }

  void clear() {
    for (auto& e : entries_)
      if (e.value.texture) SDL_DestroyTexture(e.value.texture);
    entries_.clear();
    index_.clear();
    bytes_ = 0;
  }
  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    Key key;
    Value value;
  };
  static std::size_t bytesOf(const Value& v) {
    return v.texture ? static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height) * 4 : 0;
  }
  std::size_t maxEntries_, maxBytes_;
  std::size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
};

// A texture of straight-alpha pixels kept in a cache, and its size.
struct CachedTexture {
  SDL_Texture* texture = nullptr;  // null when it could not be made
  int width = 0, height = 0;
};

// The pixels as a texture that blends (texture null when it cannot be made);
// frees the surface.
inline CachedTexture blendingTexture(SDL_Renderer* renderer, SDL_Surface* pixels) {
  CachedTexture made;
  if (!pixels) return made;
  made.texture = SDL_CreateTextureFromSurface(renderer, pixels);
  made.width = pixels->w;
  made.height = pixels->h;
  SDL_FreeSurface(pixels);
  if (made.texture) SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
  return made;
}

// Mixes the hash of one more field into h.
inline void hashMix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }

}  // namespace lumora
