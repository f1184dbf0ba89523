#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/display_object.h"

namespace lumora {

// The instance names of a path joined by "/"; empty parts are dropped.
std::vector<std::string> splitObjectPath(const std::string& path);

// Finds an object by instance names joined by "/", each a descendant of the
// one before; at each step the first visible match in display order (depth
// first). Null when nothing matches.
std::shared_ptr<DisplayObject> findObjectPath(const Container& from, const std::string& path);

}  // namespace lumora
