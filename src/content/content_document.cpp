/*
 * Resolves an action's target frame: a label wins over the number, and an unknown label gives 0.
 */
#include "content/content_document.h"

namespace lumora::content {

int Document::targetFrame(const Action& a) const {
  if (a.kind != ActionKind::GotoAndStop && a.kind != ActionKind::GotoAndPlay) return 0;
  if (a.toLabel.empty()) return a.toFrame;
  auto it = labels.find(a.toLabel);
  return it == labels.end() ? 0 : it->second;
}

}  // namespace lumora::content
