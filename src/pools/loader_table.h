#pragma once
// The content loaders that the question modules of a pool carry. One rule over
// the pool data: module "Q<n>" carries a question-content loader reading the
// file "Q<n>" and, when n is in the pool's FeedbackSet, a second,
// feedback-content loader reading "Q<n>F". Together they read exactly the
// pool's ContentFileList.
#include <optional>
#include <vector>

#include "common/content_files.h"
#include "common/subject_term.h"

namespace lumora {

enum class LoaderRole { QuestionContent, FeedbackContent };

struct LoaderRow {
  int question;      // n: the loader stands on the page of module "Q<n>"
  LoaderRole role;
  ContentFile file;  // the one file it reads, from the pool's deviceFolder
};

// The loaders of module "Q<n>", question content first; empty when n is
// outside 1..PoolSize.
std::vector<LoaderRow> loadersOf(const SubjectTerm& term, int question);
// The loader of that role on module "Q<n>", if the module carries one.
std::optional<LoaderRow> loaderOf(const SubjectTerm& term, int question, LoaderRole role);
// Every loader of the pool, module by module.
std::vector<LoaderRow> loaderTable(const SubjectTerm& term);

}  // namespace lumora
