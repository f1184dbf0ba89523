/*
 * Turns live objects into JSON: the display tree is walked recursively, with extra fields chosen
 * by each node's actual type, and the store becomes one flat object.
 */
#include "app/tree_dump.h"

#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora {

nlohmann::json dumpTree(const DisplayObject& o) {
  nlohmann::json j;
  j["name"] = o.name;
  j["kind"] = o.kind();
  j["visible"] = o.visible.get();
  if (auto* c = dynamic_cast<const Clip*>(&o)) {
    j["frame"] = c->currentFrame();
    j["label"] = c->currentLabel();
    j["totalFrames"] = c->totalFrames();
  }
  if (auto* t = dynamic_cast<const TextField*>(&o)) j["text"] = t->text.get();
  // A node that cannot hold children still gets an empty array, so readers need no special case.
  nlohmann::json kids = nlohmann::json::array();
  if (auto* c = dynamic_cast<const Container*>(&o))
    for (const auto& k : c->children()) kids.push_back(dumpTree(*k));
  j["children"] = kids;
  return j;
}

nlohmann::json dumpStore(const SharedStore& store) {
  // Starting from an object makes an empty store print as {} and not null.
  nlohmann::json j = nlohmann::json::object();
  for (const auto& entry : store.data()) std::visit([&](const auto& x) { j[entry.first] = x; }, entry.second);
  return j;
}

}  // namespace lumora
