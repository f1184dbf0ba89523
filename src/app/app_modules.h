#pragma once
#include "platform/module_loader.h"

namespace lumora {

// The path of the app's entry module.
extern const char* const EntryModulePath;
// Registers every module of the app package and the content module format.
void registerAppModules(ModuleRegistry& registry);

}  // namespace lumora
