/*
 * Resolves slash-separated instance names to a display object. The path is split into names, then
 * each name is searched for below the object found for the one before.
 */
#include "app/object_path.h"

#include <functional>
#include <vector>

namespace lumora {
namespace {

bool shown(const DisplayObject& o, const Container& top) {
  // The climb stops short of top, so top's own visible flag does not count.
  for (const DisplayObject* p = &o; p && p != &top; p = p->parent())
    if (!p->visible) return false;
  return true;
}

std::shared_ptr<DisplayObject> findVisible(const Container& in, const std::string& name) {
  std::shared_ptr<DisplayObject> found;
  std::function<void(const Container&)> walk = [&](const Container& c) {
    for (const auto& k : c.children()) {
      // Ends the loops of the outer levels once a nested call has found a match.
      if (found) return;
      // Skips the whole subtree, since nothing under a hidden object is shown.
      if (!k->visible) continue;
      if (k->name == name) {
        found = k;
        return;
      }
      if (auto* kc = dynamic_cast<const Container*>(k.get())) walk(*kc);
    }
  };
  walk(in);
  return found && shown(*found, in) ? found : nullptr;
}

}  // namespace

std::vector<std::string> splitObjectPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // For "a//b" the parts are "a", an empty one that is dropped, and "b"; start then reaches 5,
  // past the size of 4.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::shared_ptr<DisplayObject> findObjectPath(const Container& from, const std::string& path) {
  auto parts = splitObjectPath(path);
  if (parts.empty()) return nullptr;
  const Container* at = &from;
  std::shared_ptr<DisplayObject> found;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // There is no going back: if the first "row" lacks "ok", "row/ok" gives null even when a
    // second "row" has it.
    found = findVisible(*at, parts[i]);
    if (!found) return nullptr;
    if (i + 1 < parts.size()) {
      at = dynamic_cast<const Container*>(found.get());
      if (!at) return nullptr;
    }
  }
  return found;
}

}  // namespace lumora
