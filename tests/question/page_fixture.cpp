/*
 * Builds the surroundings in which the question-page tests run, with small text modules in place
 * of real content. The constructor installs a factory for these modules and a digest manifest
 * covering every pool, then opens the store. A test places copies of files under a root,
 * optionally stores a finished answer, opens a page and lets its loads settle. The reading helpers
 * then report what a loader shows. Stored answers must be set before the page is opened, and loads
 * must be settled before their results are read.
 */
#include "page_fixture.h"

#include <filesystem>
#include <stdexcept>

#include "content/digest_manifest.h"
#include "platform/atomic_file.h"

namespace lumora::testing {
namespace {

constexpr const char* Prefix = "TEXT:";

std::shared_ptr<Clip> textModule(const Bytes& bytes, std::string& why) {
  std::string s(bytes.begin(), bytes.end());
  // rfind with position 0 only tests for a match at the very start.
  if (s.rfind(Prefix, 0) != 0) {
    why = "not a test module";
    return nullptr;
  }
  auto root = std::make_shared<Clip>();
  // 5 is the length of Prefix and has to change with it.
  auto text = makeText(s.substr(5), 400, 40, 20, 0);
  text->name = "text";
  text->touchEnabled = false;
  root->addChild(text);
  return root;
}

}  // namespace

Bytes textModuleBytes(const std::string& text) {
  std::string s = Prefix + text;
  return Bytes(s.begin(), s.end());
}

std::string goodText(const SubjectTerm& term, const ContentFile& file) {
  return std::string(term.deviceFolder) + "/" + file.name();
}

Bytes goodContent(const SubjectTerm& term, const ContentFile& file) { return textModuleBytes(goodText(term, file)); }

const SubjectTerm& pool(const char* serverFolder) {
  const SubjectTerm* term = findSubjectTerm(serverFolder);
  // Turns a mistyped pool name into an exception that carries the name, instead of a null
  // reference.
  if (!term) throw std::invalid_argument(serverFolder);
  return *term;
}

PageFixture::PageFixture() {
  t->setSetting("ProbeAddress", "http://127.0.0.1:1/");
  t->modules().setBytesFactory(textModule);
  DigestManifest manifest;
  for (const auto& term : allSubjectTerms())
    for (const auto& file : contentFileList(term))
      manifest.set(term.deviceFolder, file.fileName(), goodContent(term, file));
  auto path = t.dataDir() / "manifest.json";
  std::string text = manifest.encode();
  // The manifest is written before the setting names it. EXPECT is used because GoogleTest's
  // ASSERT macros return a value-less result, which a constructor does not allow.
  EXPECT_EQ(writeFileAtomic(path, Bytes(text.begin(), text.end())), "");
  t->setSetting("ManifestFile", path.string());
  store = openMarkStore();
}

void PageFixture::putGood(const char* root, const SubjectTerm& term, const ContentFile& file) {
  putBytes(root, term, file, goodContent(term, file));
}

void PageFixture::putBytes(const char* root, const SubjectTerm& term, const ContentFile& file, const Bytes& bytes) {
  ASSERT_EQ(t->files().write(contentPath(root, term, file), bytes), "");
}

void PageFixture::putFolder(const char* root, const SubjectTerm& term, const ContentFile& file) {
  auto host = t->files().hostPath(contentPath(root, term, file));
  ASSERT_TRUE(host);
  // The folder takes the full path of the content file, including its name, and so occupies the
  // place of the file.
  std::filesystem::create_directories(*host);
}

void PageFixture::putAll(const char* root, const SubjectTerm& term) {
  for (const auto& file : contentFileList(term)) putGood(root, term, file);
}

void PageFixture::finishedWithAnswer(int question, std::int64_t choice) {
  // Only sets the values and does not flush, so a test can still tell from the file on disk
  // whether the page flushed.
  store->set(ExamEndKey, std::int64_t{1});
  store->set(choiceKey(question), choice);
}

std::shared_ptr<QuestionPage> PageFixture::openPage(const SubjectTerm& term, int question) {
  auto page = std::make_shared<QuestionPage>(term, question);
  t->stage()->addChild(page);
  // Started only after it is on the stage. No frame has run when the page is returned.
  page->start();
  return page;
}

void PageFixture::settleLoads() {
  EXPECT_TRUE(t->settle());
  t->tick();  // a load reports complete on a later turn
  EXPECT_TRUE(t->settle());
}

void PageFixture::playToStop(QuestionPage& page) {
  // The bound keeps a page that does not stop from hanging the test. It lies above the highest
  // stop frame in these tests, 3486.
  for (int i = 0; i < 4000 && page.isPlaying(); ++i) t->tick();
}

std::shared_ptr<ContentLoader> PageFixture::loaderOf(const QuestionPage& page, const char* name) {
  // Null when the child is absent or is not a content loader, so callers check it where absence is
  // possible.
  return std::dynamic_pointer_cast<ContentLoader>(page.childByName(name));
}

std::string PageFixture::shownText(const ContentLoader& loader) {
  // The loading indicator has a "text" too: only one inside mc counts.
  auto mc = std::dynamic_pointer_cast<Container>(loader.childByName("mc"));
  if (!mc) return "";
  auto shown = findAs<TextField>(*mc, "text");
  // A text that exists but is hidden counts as nothing shown.
  return shown && shown->visible ? shown->text.get() : std::string();
}

bool PageFixture::loadingShown(const ContentLoader& loader) {
  auto loading = loader.childByName("loading");
  return loading && loading->visible;
}

}  // namespace lumora::testing
