#include "app/app_modules.h"

namespace lumora {

const char* const EntryModulePath = "shell";

void registerAppModules(ModuleRegistry&) {}

}  // namespace lumora
