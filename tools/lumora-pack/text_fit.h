#pragma once
// Choosing a type size at which a text fits its box on the page, measured
// with the renderer's own faces and line breaking. The renderer makes glyphs
// at the pixel size the display scale gives a text, and hinting does not
// scale evenly, so a text is taken to fit only when it fits at every pixel
// size from a quarter to three times the stage's size (the smallest window
// the app opens, 320x180, to a 4K screen).
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "text/font_book.h"

namespace lumora::pack {

inline constexpr double MinDisplayScale = 0.25;
inline constexpr double MaxDisplayScale = 3.0;

class TextFit {
 public:
  explicit TextFit(std::string fontDir = {});

  // Whether the text, wrapped to width and drawn at size (page units), stays
  // inside width x height at every display scale checked. False when the
  // faces cannot be opened (problem() then says why).
  bool fits(const std::string& text, double size, double width, double height, bool bold);

  // The first (largest) of the sizes at which the text fits; nullopt when
  // none does.
  std::optional<double> fitSize(const std::string& text, double width, double height, bool bold,
                                const std::vector<double>& sizes);

  const std::string& problem() const { return fonts_.problem(); }

 private:
  bool fitsAtPixels(const std::string& text, double size, int pixels, double width, double height, bool bold);

  FontBook fonts_;
  using Key = std::tuple<std::string, double, double, double, bool>;
  std::map<Key, bool> known_;  // the packer asks again for every text the check measured
};

// The measurer over the app's installed faces, shared by the check and the
// module writer.
TextFit& appTextFit();

}  // namespace lumora::pack
