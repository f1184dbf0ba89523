#pragma once
// The exam's own clips with frames: the position clip NP, the step flash ss,
// the grade mark deg and the row marks Q_1 to Q_20; and the row buttons.
#include <memory>
#include <string>

#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora {

// NP: frame k of 20 shows "k / 20" and rests there.
class PositionClip : public Clip {
 public:
  explicit PositionClip(int slots);
  std::string text() const;
};

// ss: played from frame 1 on every step, a strip under the page fades out and rests.
class StepFlash : public Clip {
 public:
  explicit StepFlash(Colour colour);
};

// deg: frame 1 for ten correct answers or more, frame 2 for fewer.
class GradeMark : public Clip {
 public:
  GradeMark();
};

// Q_<k>: frame 1 answered correctly, frame 2 not (another option, or no answer).
class RowMark : public Clip {
 public:
  RowMark();
};

// go<k>: the touch target of result row k, showing the row's number.
std::shared_ptr<Clip> makeRowButton(int row);

}  // namespace lumora
