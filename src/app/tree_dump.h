#pragma once
#include <nlohmann/json.hpp>

#include "platform/display_object.h"
#include "platform/shared_store.h"

namespace lumora {

// The subtree as JSON: every node has name, kind, visible and children; clips
// add frame, label and totalFrames; text fields add text.
nlohmann::json dumpTree(const DisplayObject& root);
// The store's keys and values as one JSON object.
nlohmann::json dumpStore(const SharedStore& store);

}  // namespace lumora
