#pragma once
// The shell in the app package: the app's entry module.
#include "platform/module_loader.h"

namespace lumora {

inline constexpr const char* ShellModulePath = "shell";

// Registers SubjectMenu at ShellModulePath.
void registerShellModule(ModuleRegistry& registry);

}  // namespace lumora
