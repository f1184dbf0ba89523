#pragma once
#include <string>

#include "platform/runtime.h"

namespace lumora {

// Puts the entry module on the stage and starts it; false when the app
// package has no such module.
bool startEntryModule(Runtime& rt, const std::string& path);

}  // namespace lumora
