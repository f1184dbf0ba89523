/*
 * Keeps drawn texts as textures in a list ordered by last use, with an index from key to list
 * position. A lookup moves a hit to the front, or makes and inserts a new block and then drops
 * blocks from the back until the bounds hold. List, index and byte count describe the same blocks,
 * so they must change together.
 */
#include "app/render/text_cache.h"

namespace lumora {
namespace {
std::size_t blockBytes(const TextBlock& b) { return static_cast<std::size_t>(b.width) * b.height * 4; }
}  // namespace

std::size_t TextKeyHash::operator()(const TextKey& k) const {
  std::size_t h = std::hash<std::string>{}(k.text);
  for (std::size_t v : {std::size_t(k.pixelSize), std::size_t(k.bold), std::size_t(k.colour), std::size_t(k.wrapWidth),
                        std::size_t(k.align)})
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

TextCache::TextCache(std::size_t maxEntries, std::size_t maxBytes)
    : maxEntries_(maxEntries < 1 ? 1 : maxEntries), maxBytes_(maxBytes) {}

TextCache::~TextCache() { clear(); }

void TextCache::clear() {
  for (auto& e : entries_)
    if (e.block.texture) SDL_DestroyTexture(e.block.texture);
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}

const TextBlock& TextCache::get(const TextKey& key, const std::function<TextBlock()>& make) {
  if (auto it = index_.find(key); it != index_.end()) {
    // splice relinks the node without copying it, so the iterators held in index_ stay valid.
    entries_.splice(entries_.begin(), entries_, it->second);
    return entries_.front().block;
  }
  // make runs before the list changes, so if it throws the cache is as it was.
  entries_.push_front(Entry{key, make()});
  index_[key] = entries_.begin();
  bytes_ += blockBytes(entries_.front().block);
  evictOverBounds();
  return entries_.front().block;
}

void TextCache::evictOverBounds() {
  // The newest entry stays even when it alone is over the byte bound: it is drawn now.
  while (entries_.size() > 1 && (entries_.size() > maxEntries_ || bytes_ > maxBytes_)) {
    Entry& old = entries_.back();
    bytes_ -= blockBytes(old.block);
    if (old.block.texture) SDL_DestroyTexture(old.block.texture);
    // Erase from the index first: old.key lives in the list node that pop_back destroys.
    index_.erase(old.key);
    entries_.pop_back();
  }
}

}  // namespace lumora
