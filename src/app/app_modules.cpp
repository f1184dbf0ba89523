/*
 * Fills a module registry with the content format and the shell, exam and question modules; the
 * shell's path serves as the entry.
 */
#include "app/app_modules.h"

#include "content/content_module.h"
#include "exam/exam_module.h"
#include "question/question_module.h"
#include "shell/shell_module.h"

namespace lumora {

const char* const EntryModulePath = ShellModulePath;

void registerAppModules(ModuleRegistry& registry) {
  registerContentModuleFormat(registry);
  registerShellModule(registry);
  registerExamModules(registry);
  registerQuestionModules(registry);
}

}  // namespace lumora
