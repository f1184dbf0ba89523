#pragma once
// Drawn texts as textures: one per text, pixel size, face, colour, wrap width
// and alignment.
#include <cstdint>
#include <string>

#include "app/render/texture_lru.h"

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
  std::size_t operator()(const TextKey& k) const {
    std::size_t h = std::hash<std::string>{}(k.text);
    for (std::size_t v : {std::size_t(k.pixelSize), std::size_t(k.bold), std::size_t(k.colour),
                          std::size_t(k.wrapWidth), std::size_t(k.align)})
      hashMix(h, v);
    return h;
  }
};

struct TextBlock {
  SDL_Texture* texture = nullptr;  // null for a text that draws nothing
  int width = 0, height = 0;       // pixels
  int lineCount = 0;
};

using TextCache = TextureLru<TextKey, TextBlock, TextKeyHash>;

}  // namespace lumora
