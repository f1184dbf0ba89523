#pragma once
// The app's two faces (regular and bold) opened at the pixel sizes in use,
// a bounded number of them kept open.
#include <SDL_ttf.h>

#include <list>
#include <string>

namespace lumora {

inline constexpr const char* DefaultFontDir = "/usr/share/fonts/truetype/dejavu";
inline constexpr const char* RegularFontFile = "DejaVuSans.ttf";
inline constexpr const char* BoldFontFile = "DejaVuSans-Bold.ttf";

class FontBook {
 public:
  explicit FontBook(std::string fontDir, std::size_t maxOpen = 24);
  ~FontBook();
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  // The face at that pixel size, or null when its file cannot be opened
  // (problem() then says why).
  TTF_Font* font(int pixelSize, bool bold);
  const std::string& problem() const { return problem_; }
  std::size_t openCount() const { return open_.size(); }

 private:
  struct Open {
    int size;
    bool bold;
    TTF_Font* font;
  };
  std::string fontDir_;
  std::size_t maxOpen_;
  std::list<Open> open_;  // most recently used first
  std::string problem_;
  bool ttfReady_ = false;
  bool missing_[2] = {false, false};  // a face whose file would not open is not tried again
};

}  // namespace lumora
