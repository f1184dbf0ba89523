/*
 * Each factory holds its term by reference, so the terms must outlive the registry's use.
 */
#include "exam/exam_module.h"

#include "common/subject_term.h"
#include "exam/exam_timeline.h"

namespace lumora {

void registerExamModules(ModuleRegistry& registry) {
  for (const auto& term : allSubjectTerms())
    registry.add(term.examModulePath(), [&term] { return std::make_shared<ExamTimeline>(term); });
}

}  // namespace lumora
