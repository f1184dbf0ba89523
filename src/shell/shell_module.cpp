/*
 * Ties the shell's module path to a factory that builds the menu.
 */
#include "shell/shell_module.h"

#include "shell/subject_menu.h"

namespace lumora {

void registerShellModule(ModuleRegistry& registry) {
  registry.add(ShellModulePath, [] { return std::make_shared<SubjectMenu>(); });
}

}  // namespace lumora
