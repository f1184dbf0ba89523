#pragma once
// One answer button of a question page: a clip with four display states, one
// frame each. The option's label text belongs to the question's content module,
// drawn in the same row underneath, so the button itself shows only its badge
// letter and the marks of its state. States differ without colour too: border
// width, a filled or hollow badge, and a mark with a word at the row's end;
// the marked states also wash the row lightly in their colour.
#include <memory>
#include <string>

#include "common/page_geometry.h"
#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora {

enum class OptionState { Neutral = 1, Chosen = 2, MarkedCorrect = 3, MarkedWrong = 4 };

class AnswerOption : public Clip {
 public:
  // badge: the letter of the row the option stands in ("A", "B", "C").
  explicit AnswerOption(std::string badge);

  // Moves the option to the frame of that state and stops it there.
  void setState(OptionState s) { gotoAndStop(static_cast<int>(s)); }
  OptionState state() const { return static_cast<OptionState>(currentFrame() < 1 ? 1 : currentFrame()); }

  // Width of the strip at the row's right end that holds the mark and its word.
  static constexpr double MarkAreaW = page::MarkAreaW;

 private:
  void show(OptionState s);

  std::shared_ptr<Shape> tint_;
  std::shared_ptr<Shape> border_;
  std::shared_ptr<Shape> badge_;
  std::shared_ptr<TextField> letter_;
  std::shared_ptr<TextField> mark_;
  std::shared_ptr<TextField> word_;
};

}  // namespace lumora
