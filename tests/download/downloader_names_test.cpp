#include <gtest/gtest.h>

#include <set>

#include "device_content.h"
#include "download/download_run.h"
#include "exam_stand_in.h"

namespace lumora {
namespace {

using testing::showStandIn;

// The tables store the pool as an int, hence the cast; a negative value would become a huge index.
const SubjectTerm& term(int index) { return allSubjectTerms()[static_cast<std::size_t>(index)]; }

// Every pool: one percentage field per file and nothing else named like one,
// two handles per file, and a progress clip one frame longer than the list.
TEST(DownloaderNames, EveryPoolHasOneFieldAndTwoHandlesPerFile) {
  for (const auto& pool : allSubjectTerms()) {
    SCOPED_TRACE(pool.title);
    testing::TestRuntime t;
    auto exam = showStandIn(t, pool);
    auto d = exam->downloader();
    ASSERT_NE(d, nullptr);
    const auto files = contentFileList(pool);
    // A failed ASSERT leaves the whole test, so the pools after this one are not examined.
    ASSERT_EQ(d->slots().size(), files.size());
    std::set<std::string> names;
    int statusFields = 0;
    // Counting the children whose name starts with "status" catches surplus fields, which the
    // lookups by file below would miss.
    for (const auto& c : d->children())
      if (c->name.rfind("status", 0) == 0) {
        ++statusFields;
        EXPECT_NE(std::dynamic_pointer_cast<TextField>(c), nullptr) << c->name;
      }
    EXPECT_EQ(statusFields, static_cast<int>(files.size()));
    for (const auto& f : files) {
      auto field = findAs<TextField>(*d, "status" + f.suffix());
      EXPECT_NE(field, nullptr) << f.name();
      // The set is needed because two files with the same suffix would both find the one field and
      // pass the lookup above.
      EXPECT_TRUE(names.insert("status" + f.suffix()).second) << "two files share " << f.suffix();
      EXPECT_NE(d->handle("contentFile1Q" + f.id()), nullptr) << f.name();
      EXPECT_NE(d->handle("contentFile1And7Q" + f.id()), nullptr) << f.name();
    }
    ASSERT_NE(d->prog(), nullptr);
    // The clip starts on frame 1 and steps once per counted file, so 39 files need 40 frames to
    // end on the last one.
    EXPECT_EQ(d->prog()->totalFrames(), static_cast<int>(files.size()) + 1);
  }
}

// The pool is a position in allSubjectTerms(), so the rows depend on its order: 0 and 1 are Math
// terms 1 and 2, 5 is SocialStudies term 2.
struct TellingRow {
  int pool;
  const char* file;
  const char* field;
  const char* firstRootPath;
  const char* secondRootPath;
};

// The rows where a rule that confuses the question and feedback files, or Q2's
// suffix, would show.
const TellingRow kTellingRows[] = {
    {0, "Q1", "status", "/storage/emulated/0/Kova/Lumora/Math/Term01/Q1.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term01/Q1.lcm"},
    {0, "Q2", "status2", "/storage/emulated/0/Kova/Lumora/Math/Term01/Q2.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term01/Q2.lcm"},
    {0, "Q3", "statusg3", "/storage/emulated/0/Kova/Lumora/Math/Term01/Q3.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term01/Q3.lcm"},
    {0, "Q24", "statusg24", "/storage/emulated/0/Kova/Lumora/Math/Term01/Q24.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term01/Q24.lcm"},
    {0, "Q24F", "statusg24F", "/storage/emulated/0/Kova/Lumora/Math/Term01/Q24F.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term01/Q24F.lcm"},
    {0, "Q30F", "statusg30F", "/storage/emulated/0/Kova/Lumora/Math/Term01/Q30F.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term01/Q30F.lcm"},
    {1, "Q1", "status", "/storage/emulated/0/Kova/Lumora/Math/Term02/Q1.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term02/Q1.lcm"},
    {1, "Q43", "statusg43", "/storage/emulated/0/Kova/Lumora/Math/Term02/Q43.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term02/Q43.lcm"},
    {1, "Q41F", "statusg41F", "/storage/emulated/0/Kova/Lumora/Math/Term02/Q41F.lcm", "/storage/sdcard0/Kova/Lumora/Math/Term02/Q41F.lcm"},
    {5, "Q1F", "statusg1F", "/storage/emulated/0/Kova/Lumora/SocialStudies/Term02/Q1F.lcm", "/storage/sdcard0/Kova/Lumora/SocialStudies/Term02/Q1F.lcm"},
    {5, "Q2F", "statusg2F", "/storage/emulated/0/Kova/Lumora/SocialStudies/Term02/Q2F.lcm", "/storage/sdcard0/Kova/Lumora/SocialStudies/Term02/Q2F.lcm"},
};

TEST(DownloaderNames, TellingRowsNameTheirFieldAndBothHandles) {
  for (const auto& row : kTellingRows) {
    SCOPED_TRACE(std::string(term(row.pool).title) + " " + row.file);
    testing::TestRuntime t;
    auto exam = showStandIn(t, term(row.pool));
    auto d = exam->downloader();
    const ContentFileSlot* slot = nullptr;
    // The loop variable must stay a reference: the address of a copy would dangle after its
    // iteration.
    for (const auto& s : d->slots())
      if (s.file.name() == row.file) slot = &s;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->statusField, row.field);
    EXPECT_EQ(d->statusFieldOf(*slot), findAs<TextField>(*d, row.field));
    EXPECT_TRUE(slot->firstRoot.path.empty()) << "handles are set by the check, not before";
    // The handles exist before this frame, but their paths are filled during it, so the empty-path
    // expectation has to come first.
    t->tick();  // the check
    // Handle names already end in Q, so the file's own Q is dropped: "Q24F" gives "24F" and then
    // "contentFile1Q24F".
    std::string id = std::string(row.file).substr(1);
    ASSERT_NE(d->handle("contentFile1Q" + id), nullptr);
    EXPECT_EQ(d->handle("contentFile1Q" + id)->path, row.firstRootPath);
    EXPECT_EQ(d->handle("contentFile1And7Q" + id)->path, row.secondRootPath);
  }
}

TEST(DownloaderNames, NoFieldForAQuestionOutsideTheFeedbackSet) {
  testing::TestRuntime t;
  auto d1 = showStandIn(t, term(0))->downloader();
  // Looking up by name alone, without a type, makes a child of any kind under this name fail the
  // test.
  EXPECT_EQ(d1->childByName("statusg27F"), nullptr);
  EXPECT_EQ(d1->childByName("statusg29F"), nullptr);
  EXPECT_EQ(d1->childByName("statusg2"), nullptr) << "Q2 reports in status2";
  EXPECT_EQ(d1->handle("contentFile1Q27F"), nullptr);
  auto d2 = showStandIn(t, term(1))->downloader();
  EXPECT_EQ(d2->childByName("statusg33F"), nullptr);
}

// The download members of a file follow its suffix, and a lookup by any of
// their names finds that file's row.
TEST(DownloaderNames, DownloadMembersFollowTheSuffixRule) {
  for (const auto& pool : allSubjectTerms()) {
    SCOPED_TRACE(pool.title);
    testing::TestRuntime t;
    auto d = showStandIn(t, pool)->downloader();
    const auto& run = d->run();
    ASSERT_EQ(run.files().size(), d->slots().size());
    int lastRows = 0;
    // A reference again, because the lookups below compare addresses: they must return this very
    // entry, not an equal one.
    for (const auto& row : run.files()) {
      const std::string s = row.slot->file.suffix();
      EXPECT_EQ(row.urlLoader, "urlLoader" + s);
      EXPECT_EQ(row.onProgress, "onProgress" + s);
      EXPECT_EQ(row.completeHandler, "complete_handler" + s);
      for (const auto& member : {row.urlLoader, row.onProgress, row.completeHandler})
        EXPECT_EQ(run.fileByMember(member), &row) << member;
      EXPECT_EQ(run.urlLoader(row.urlLoader), nullptr) << "no request before a press";
      lastRows += row.last ? 1 : 0;
    }
    // One flagged row in total and a flagged back() together prove that no earlier file is marked
    // as last.
    EXPECT_EQ(lastRows, 1);
    EXPECT_TRUE(run.files().back().last);
  }
}

struct MemberRow {
  int pool;
  const char* member;
  const char* file;  // nullptr: no file has that member
};

// The nullptr rows are near misses: Q2's suffix is "2", so "urlLoader2" finds it and "urlLoaderg2"
// finds nothing.
const MemberRow kMemberRows[] = {
    {0, "urlLoader", "Q1"},
    {0, "urlLoader2", "Q2"},
    {0, "urlLoaderg3", "Q3"},
    {0, "urlLoaderg24", "Q24"},
    {0, "urlLoaderg24F", "Q24F"},
    {0, "onProgressg24F", "Q24F"},
    {0, "complete_handlerg30F", "Q30F"},
    {0, "urlLoaderg2", nullptr},
    {0, "urlLoaderg27F", nullptr},
    {0, "urlLoaderg35", nullptr},
    {1, "complete_handlerg41F", "Q41F"},
    {1, "urlLoaderg33F", nullptr},
    {5, "urlLoaderg1F", "Q1F"},
};

TEST(DownloaderNames, LookupsByMemberNameFindTheirFile) {
  for (const auto& row : kMemberRows) {
    SCOPED_TRACE(std::string(term(row.pool).title) + " " + row.member);
    testing::TestRuntime t;
    auto d = showStandIn(t, term(row.pool))->downloader();
    const FileDownload* f = d->run().fileByMember(row.member);
    // Rows that expect no file end here, since the checks below dereference the result.
    if (!row.file) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->slot->file.name(), row.file);
  }
}

}  // namespace
}  // namespace lumora
