#include "display_query.h"

#include "app/object_path.h"

#include <functional>
#include <vector>

namespace lumora::e2e {
namespace {

bool isVisible(const Json& n) { return n.value("visible", true); }

const Json& childrenOf(const Json& n) {
  // Static, so that the reference returned for a node without children stays valid after the call.
  static const Json none = Json::array();
  auto it = n.find("children");
  return it != n.end() && it->is_array() ? *it : none;
}

// Depth first in display order; hidden objects and what they hold are skipped
// unless hiddenToo.
const Json* findBelow(const Json& from, const std::string& name, bool hiddenToo) {
  for (const auto& kid : childrenOf(from)) {
    if (!hiddenToo && !isVisible(kid)) continue;
    // A child is tested before its own descendants, and those before its next sibling, so the
    // first match in display order wins.
    if (kid.value("name", "") == name) return &kid;
    if (const Json* found = findBelow(kid, name, hiddenToo)) return found;
  }
  return nullptr;
}

const Json* firstChildOfKind(const Json* n, const std::string& kind) {
  if (!n) return nullptr;
  for (const auto& kid : childrenOf(*n))
    if (kid.value("kind", "") == kind) return &kid;
  return nullptr;
}

}  // namespace

const Json* findShown(const Json& from, const std::string& path) {
  const Json* at = &from;
  for (const auto& part : splitObjectPath(path)) {
    // Each name is searched at any depth below the match before it, with no going back: for "a/b",
    // if the first visible "a" holds no "b", a later "a" is not tried.
    at = findBelow(*at, part, false);
    if (!at) return nullptr;
  }
  // A path that splits into no names finds nothing; it does not give back the starting object.
  return at == &from ? nullptr : at;
}

const Json* findAny(const Json& from, const std::string& name) { return findBelow(from, name, true); }

int frameOf(const Json* node) { return node && node->contains("frame") ? node->at("frame").get<int>() : -1; }

std::string labelOf(const Json* node) { return node && node->contains("label") ? node->at("label").get<std::string>() : NoText; }

std::string textOf(const Json* node) { return node && node->contains("text") ? node->at("text").get<std::string>() : NoText; }

// Counts up from r_1 and stops at the first gap, so r_1 and r_3 without r_2 count as 1. Hidden
// options count too.
int PageView::optionCount() const {
  int k = 0;
  while (root_ && findAny(*root_, "r_" + std::to_string(k + 1))) ++k;
  return k;
}

int PageView::optionState(int k) const { return root_ ? frameOf(findAny(*root_, "r_" + std::to_string(k))) : -1; }

std::string PageView::questionText() const { return root_ ? textOf(findShown(*root_, "questionText")) : NoText; }

std::string PageView::optionText(int k) const {
  return root_ ? textOf(findShown(*root_, "optionText" + std::to_string(k))) : NoText;
}

std::optional<std::string> PageView::feedbackText() const {
  const Json* t = root_ ? findShown(*root_, "feedbackText") : nullptr;
  if (!t) return std::nullopt;
  return textOf(t);
}

ScreenView::ScreenView(const Json& stageDump) {
  // The stage holds the shell, the app's entry module; a term frame's exam
  // host holds a loader and, once loaded, the exam module's main clip.
  shell_ = firstChildOfKind(&stageDump, "clip");
  // Without a shell or a visible exam host, exam_ stays null and the exam lookups find nothing.
  if (shell_)
    if (const Json* host = findShown(*shell_, "examHost")) exam_ = firstChildOfKind(host, "clip");
}

int ScreenView::videoFrame() const { return shell_ ? frameOf(findAny(*shell_, "vv")) : -1; }

PageView ScreenView::page(const std::string& area) const {
  // area > its loader > the loaded page
  return PageView(firstChildOfKind(firstChildOfKind(exam(area), "loader"), "clip"));
}

}  // namespace lumora::e2e
