#include "lumora-pack/text_fit.h"

#include <algorithm>
#include <cmath>

#include "text/text_metrics.h"

namespace lumora::pack {
namespace {

constexpr std::size_t MaxKnown = 8192;  // far more texts than all the banks hold

}  // namespace

// Every face at every size the checks try stays open: two faces, a few dozen
// sizes each.
TextFit::TextFit(std::string fontDir) : fonts_(std::move(fontDir), 512) {}

// As the renderer does: the glyphs are made at the pixel size shownPixelSize
// gives, and the wrap width and the drawn block follow that size's own scale.
bool TextFit::fitsAtPixels(const std::string& text, double size, int pixels, double width, double height, bool bold) {
  double k = pixels / size;
  int wrap = std::max(1, static_cast<int>(std::floor(width * k)));
  auto block = measureTextBlock(fonts_, text, pixels, bold, wrap);
  if (!block) return false;
  return block->width <= wrap && block->height / k <= height;
}

bool TextFit::fits(const std::string& text, double size, double width, double height, bool bold) {
  Key key{text, size, width, height, bold};
  if (auto it = known_.find(key); it != known_.end()) return it->second;
  int lo = shownPixelSize(size, MinDisplayScale);
  int hi = std::max(lo, shownPixelSize(size, MaxDisplayScale));
  int stage = shownPixelSize(size, 1);
  // The stage's own size first: most texts that do not fit fail there.
  bool ok = fitsAtPixels(text, size, stage, width, height, bold);
  for (int p = lo; ok && p <= hi; ++p)
    if (p != stage) ok = fitsAtPixels(text, size, p, width, height, bold);
  if (!problem().empty()) return false;  // not remembered: nothing was measured
  if (known_.size() >= MaxKnown) known_.clear();  // a long fuzzing run must not grow it without end
  known_.emplace(std::move(key), ok);
  return ok;
}

std::optional<double> TextFit::fitSize(const std::string& text, double width, double height, bool bold,
                                       const std::vector<double>& sizes) {
  for (double s : sizes)
    if (fits(text, s, width, height, bold)) return s;
  return std::nullopt;
}

TextFit& appTextFit() {
  static TextFit fit;
  return fit;
}

}  // namespace lumora::pack
