/*
 * Checks the stores of keys and values: one live object per name and path, writes held in memory
 * until flush(), and a damaged file that does not stop the app. A restart is played by building
 * another Runtime on the same data folder, which sees only what reached the disk. A file that
 * cannot be read as a store is set aside under its name plus .damaged, with one diagnostic line,
 * and the store opens empty and usable.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include <fstream>

#include "test_support.h"

namespace lumora {
namespace {

TEST(Store, OpeningTheSameNameAndPathGivesTheOneLiveStore) {
  testing::TestRuntime t;
  auto a = t->stores().open("mark_Data", "/");
  auto b = t->stores().open("mark_Data", "/");
  // The path is part of a store's identity, so the same name under another path shares nothing
  // with it.
  auto other = t->stores().open("mark_Data", "/elsewhere");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
  a->set("varQEnd", std::int64_t{1});
  EXPECT_EQ(b->getInt("varQEnd"), 1) << "seen at once, unflushed";
  EXPECT_FALSE(other->has("varQEnd"));
}

TEST(Store, ValuesOfEveryKindSurviveAFlush) {
  testing::TempDir dir;
  {
    // Ends with the block, before the second Runtime is built, so the values checked later can
    // only have come from the file.
    Runtime rt(testing::configIn(dir.path()));
    auto s = rt.stores().open("mark_Data");
    s->set("whole", std::int64_t{3});
    s->set("real", 2.5);
    s->set("text", std::string("Q7"));
    ASSERT_TRUE(s->flush());
  }
  Runtime rt(testing::configIn(dir.path()));
  auto s = rt.stores().open("mark_Data");
  EXPECT_EQ(s->get("whole"), StoreValue(std::int64_t{3}));
  EXPECT_EQ(s->get("real"), StoreValue(2.5));
  EXPECT_EQ(s->get("text"), StoreValue(std::string("Q7")));
}

TEST(Store, UnflushedWritesAreNotOnDiskAndClearRemovesTheFile) {
  testing::TempDir dir;
  {
    Runtime rt(testing::configIn(dir.path()));
    auto s = rt.stores().open("mark_Data");
    s->set("varQ1", std::int64_t{1});
    s->flush();
    // Set after the flush and not flushed again. The end of the Runtime must not write it out,
    // which the next block checks.
    s->set("varQEnd", std::int64_t{1});
  }
  {
    Runtime rt(testing::configIn(dir.path()));
    auto s = rt.stores().open("mark_Data");
    EXPECT_TRUE(s->has("varQ1"));
    EXPECT_FALSE(s->has("varQEnd"));
    // Takes effect on disk without a flush(): the Runtime built at the end finds nothing.
    s->clear();
    EXPECT_TRUE(s->data().empty());
    s->remove("nothing");
  }
  Runtime rt(testing::configIn(dir.path()));
  EXPECT_TRUE(rt.stores().open("mark_Data")->data().empty());
}

TEST(Store, ADamagedFileOpensEmptyIsKeptAsideAndSaysSo) {
  // Broken JSON, JSON that is not an object, an object with a list as a value, and raw bytes,
  // whose explicit length keeps the leading NUL.
  for (const std::string& damage : std::vector<std::string>{"{not json", "[1,2]", "{\"k\": [1]}", std::string("\0\xff", 2)}) {
    testing::TestRuntime t;
    auto s0 = t->stores().open("probe");
    s0->set("x", std::int64_t{1});
    ASSERT_TRUE(s0->flush());
    auto file = s0->file();
    { std::ofstream(file, std::ios::binary) << damage; }
    // A second Runtime is needed because t would hand back its live store instead of reading the
    // file. The sink is set before open(), since that is when the damage is found.
    Runtime rt(testing::configIn(t.dataDir()));
    std::vector<std::string> diags;
    rt.setDiagSink([&](const std::string& l) { diags.push_back(l); });
    auto s = rt.stores().open("probe");
    EXPECT_TRUE(s->data().empty());
    auto aside = file;
    aside += ".damaged";
    EXPECT_TRUE(std::filesystem::exists(aside));
    ASSERT_EQ(diags.size(), 1u);
    EXPECT_NE(diags[0].find("damaged"), std::string::npos);
    s->set("y", std::int64_t{2});
    EXPECT_TRUE(s->flush()) << "the app goes on with the store";
  }
}

TEST(Store, AnythingButARegularFileIsSetAsideWithoutBlocking) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  };
  // Opening a fifo for plain reading blocks until somebody writes to it, so a store that simply
  // opened whatever is at its path would hang on the first case.
  const Case cases[] = {
      {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"link to nothing", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/nonexistent/x", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    // This short-lived Runtime only tells where the file belongs. Nothing was flushed, so the
    // parent folder may not exist and is made next.
    auto file = Runtime(testing::configIn(dir.path())).stores().open("mark_Data")->file();
    std::filesystem::create_directories(file.parent_path());
    c.plant(file);
    Runtime rt(testing::configIn(dir.path()));
    std::vector<std::string> diags;
    rt.setDiagSink([&](const std::string& l) { diags.push_back(l); });
    auto s = rt.stores().open("mark_Data");
    EXPECT_TRUE(s->data().empty());
    auto aside = file;
    aside += ".damaged";
    // symlink_status() looks at the link itself. A plain exists() follows it and would answer no
    // for the link to nothing.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside)));
    ASSERT_EQ(diags.size(), 1u);
    EXPECT_NE(diags[0].find("damaged"), std::string::npos) << diags[0];
    s->set("varQ1", std::int64_t{1});
    EXPECT_TRUE(s->flush()) << "the app goes on with the store";
    // Asks about the path itself again: the flush must have put a real file there, not written
    // through a link.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
  }
}

TEST(Store, NamesCannotReachOutsideTheStorageFolder) {
  testing::TestRuntime t;
  auto s = t->stores().open("../../escape", "/../..");
  s->set("k", std::int64_t{1});
  ASSERT_TRUE(s->flush());
  // The name and the path both try to climb. Seen from the app folder, a file inside it has no
  // ".." in its relative path.
  auto rel = std::filesystem::relative(s->file(), t.dataDir() / "app");
  EXPECT_EQ(rel.string().find(".."), std::string::npos) << s->file();
}

TEST(Store, DecodeRefusesWhatIsNotAStore) {
  EXPECT_TRUE(decodeStore("{}"));
  EXPECT_TRUE(decodeStore("{\"a\":1,\"b\":1.5,\"c\":\"x\"}"));
  // One value of a wrong kind, such as null, an object or a boolean, refuses the whole text and
  // not just its key.
  for (const char* bad : {"", "null", "1", "{\"a\":null}", "{\"a\":{}}", "{\"a\":true}"})
    EXPECT_FALSE(decodeStore(bad)) << bad;
}

}  // namespace
}  // namespace lumora

namespace lumora {
namespace {

TEST(Store, WholeNumbersReadFromRealsAndTextsOnlyWhenTheyFit) {
  testing::TestRuntime t;
  auto s = t->stores().open("numbers");
  struct Case { StoreValue v; std::int64_t expect; };
  // The fallback -1 marks what did not convert. Reals are cut towards zero, so -3.5 gives -3 and
  // not -4. 3.86e33 and the twenty nines lie beyond the 64-bit limit of about 9.22e18, and "17x"
  // fails because the whole text has to be a number.
  for (const auto& c : std::vector<Case>{{2.9, 2}, {-3.5, -3}, {3.86e33, -1}, {-1e300, -1},
                                         {std::string("17"), 17}, {std::string("17x"), -1},
                                         {std::string("99999999999999999999"), -1}}) {
    s->set("k", c.v);
    EXPECT_EQ(s->getInt("k", -1), c.expect);
  }
}

}  // namespace
}  // namespace lumora
