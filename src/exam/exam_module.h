#pragma once
#include "platform/module_loader.h"

namespace lumora {

// Registers the exam module of every pool at its SubjectTerm::examModulePath()
// ("Ext/Math_01/random" ...): one exam timeline definition over the pool size.
void registerExamModules(ModuleRegistry& registry);

}  // namespace lumora
