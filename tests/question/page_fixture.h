#pragma once
// What the question-page tests share: a runtime whose probe address is a closed
// local port (the probe soon reports "unavailable", as on a device without
// network, and content must show all the same), a digest manifest that expects, for every
// content file of every pool, the bytes of a small stand-in module showing
// "<deviceFolder>/<file>", and helpers to place copies under either root.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/content_files.h"
#include "common/mark_store.h"
#include "common/subject_term.h"
#include "platform/display_nodes.h"
#include "question/content_loader.h"
#include "question/question_page.h"
#include "test_support.h"

namespace lumora::testing {

// The stand-in content format: "TEXT:" and the text to show.
Bytes textModuleBytes(const std::string& text);
// The bytes that the manifest expects for a file of a pool.
Bytes goodContent(const SubjectTerm& term, const ContentFile& file);
std::string goodText(const SubjectTerm& term, const ContentFile& file);

const SubjectTerm& pool(const char* serverFolder);

class PageFixture : public ::testing::Test {
 public:
  PageFixture();

  // Writes a copy under a root: the expected bytes, or the given ones.
  void putGood(const char* root, const SubjectTerm& term, const ContentFile& file);
  void putBytes(const char* root, const SubjectTerm& term, const ContentFile& file, const Bytes& bytes);
  // Puts a folder where the file should be: it exists but cannot be read.
  void putFolder(const char* root, const SubjectTerm& term, const ContentFile& file);
  // Every file of the pool, good, under a root.
  void putAll(const char* root, const SubjectTerm& term);

  // Sets MarkStore as a finished exam with that answer for question n.
  void finishedWithAnswer(int question, std::int64_t choice);

  // A fresh page, shown on the stage and started on its frame 1.
  std::shared_ptr<QuestionPage> openPage(const SubjectTerm& term, int question);
  // Lets the loaders' probes report and the content loads complete.
  void settleLoads();
  // Plays the runtime until the page stops (or a bound is reached).
  void playToStop(QuestionPage& page);

  std::shared_ptr<ContentLoader> loaderOf(const QuestionPage& page, const char* name);
  // The text that a loader shows; empty when it shows nothing.
  std::string shownText(const ContentLoader& loader);
  bool loadingShown(const ContentLoader& loader);

  TestRuntime t;
  std::shared_ptr<SharedStore> store;
};

}  // namespace lumora::testing
