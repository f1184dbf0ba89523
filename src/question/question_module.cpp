#include "question/question_module.h"

#include "common/subject_term.h"
#include "question/question_page.h"

namespace lumora {

void registerQuestionModules(ModuleRegistry& registry) {
  for (const SubjectTerm& term : allSubjectTerms()) {
    const SubjectTerm* pool = &term;  // the pools live for the whole program
    for (int n = 1; n <= term.poolSize; ++n)
      registry.add(term.questionModulePath(n), [pool, n] { return std::make_shared<QuestionPage>(*pool, n); });
  }
}

}  // namespace lumora
