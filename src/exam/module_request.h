#pragma once
// A request for a module of the app package. Written to the debug output it
// shows only what kind of object it is, never the path it asks for.
#include <string>

namespace lumora {

struct ModuleRequest {
  std::string path;  // empty when it names no module of the package
  static constexpr const char* DebugText = "[object ModuleRequest]";
};

}  // namespace lumora
