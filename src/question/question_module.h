#pragma once
// The question modules of the app package: one per question of each pool, at
// SubjectTerm::questionModulePath(n) ("Ext/Math_01/questions/Q17"), each a
// QuestionPage built from the pool's tables.
#include "platform/module_loader.h"

namespace lumora {

void registerQuestionModules(ModuleRegistry& registry);

}  // namespace lumora
