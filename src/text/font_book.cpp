/*
 * Opens fonts on demand and keeps them in a least-recently-used list: a hit moves its entry to the
 * front, and a miss opens the file and closes what falls off the back. Callers only borrow the
 * pointer, as a later call of font() may close it.
 */
#include "text/font_book.h"

namespace lumora {

// With at least two kept open, the font from the previous call survives the next one.
FontBook::FontBook(std::string fontDir, std::size_t maxOpen)
    : fontDir_(fontDir.empty() ? DefaultFontDir : std::move(fontDir)), maxOpen_(maxOpen < 2 ? 2 : maxOpen) {
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) problem_ = std::string("cannot start the font library: ") + TTF_GetError();
}

FontBook::~FontBook() {
  for (auto& o : open_) TTF_CloseFont(o.font);
  if (ttfReady_) TTF_Quit();  // counted: only the last user shuts it down
}

TTF_Font* FontBook::font(int pixelSize, bool bold) {
  if (!ttfReady_ || missing_[bold]) return nullptr;
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->size == pixelSize && it->bold == bold) {
      // splice relinks the node without copying it, so the iterator is still valid for the return.
      open_.splice(open_.begin(), open_, it);
      return it->font;
    }
  }
  std::string path = fontDir_ + "/" + (bold ? BoldFontFile : RegularFontFile);
  TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
  if (!f) {
    // One failed open rules the face out at every size, and problem_ keeps the first reason only.
    missing_[bold] = true;
    if (problem_.empty()) problem_ = "cannot open font " + path + ": " + TTF_GetError();
    return nullptr;
  }
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  open_.push_front(Open{pixelSize, bold, f});
  while (open_.size() > maxOpen_) {
    TTF_CloseFont(open_.back().font);
    open_.pop_back();
  }
  return f;
}

}  // namespace lumora
