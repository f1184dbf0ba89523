// Whole runs of lumora-pack: the trees and the manifest it writes, the same
// bytes every time, refusals, and its modules shown by the app's loader.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "bank_samples.h"
#include "common/content_files.h"
#include "content/content_module.h"
#include "content/digest_manifest.h"
#include "lumora-pack/pack_run.h"
#include "platform/digest.h"
#include "platform/display_nodes.h"
#include "test_support.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// Creates the missing folders above the file first. Binary mode keeps line ends as given.
void writeText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing output shows up in the
// caller's comparison or parse and not here.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file under a folder, by its path relative to it.
std::map<std::string, std::string> treeOf(const fs::path& root) {
  // Sorted by path, so two trees compare equal whatever order the file system lists them in.
  std::map<std::string, std::string> out;
  // The iterator would throw on a missing folder; a tree that was not written counts as empty.
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = readText(e.path());
  return out;
}

// Gives each test a temporary folder with valid banks for two pools and runs the packer inside the
// test process, with its messages caught in streams.
class PackRun : public ::testing::Test {
 protected:
  PackRun() {
    for (const char* pool : {"Math_01", "Math_02"})
      writeText(banks() / (std::string(pool) + ".bank"), testing::validBank(*findSubjectTerm(pool)));
  }
  fs::path banks() const { return dir.path() / "content"; }
  fs::path out(const std::string& name) const { return dir.path() / name; }

  int run(pack::PackOptions o) {
    // A relative "content" would be looked up from the working directory, so it is replaced by the
    // fixture's own banks.
    if (o.bankDir == "content") o.bankDir = banks();
    messages.str("");
    // Clears what an earlier run in the same test wrote, so a check on the errors concerns the
    // latest run.
    errors.str("");
    return pack::runPack(o, messages, errors);
  }
  pack::PackOptions everything(const std::string& name) const {
    pack::PackOptions o;
    o.bankDir = banks();
    o.serverTree = out(name) / "server";
    o.deviceTree = out(name) / "device";
    o.manifest = out(name) / "digests.json";
    return o;
  }

  testing::TempDir dir;
  std::ostringstream messages, errors;
};

TEST_F(PackRun, WritesBothTreesAndAManifestThatMatchesThem) {
  ASSERT_EQ(run(everything("a")), 0) << errors.str();
  auto server = treeOf(out("a") / "server");
  auto device = treeOf(out("a") / "device");
  // Math_01 has 39 content files and Math_02 has 47.
  EXPECT_EQ(server.size(), 39u + 47u);
  EXPECT_EQ(device.size(), server.size());

  std::string why;
  auto manifest = DigestManifest::parse(readText(out("a") / "digests.json"), why);
  ASSERT_TRUE(manifest) << why;
  EXPECT_EQ(manifest->size(), server.size());
  for (const char* pool : {"Math_01", "Math_02"}) {
    const auto& term = *findSubjectTerm(pool);
    for (const auto& file : contentFileList(term)) {
      std::string serverPath = "Lumora/" + std::string(term.serverFolder) + "/" + file.fileName();
      // The two trees differ in their leading folders and in the name of the pool's folder, but
      // the bytes of a file must be the same in both.
      std::string devicePath = "Kova/Lumora/" + std::string(term.deviceFolder) + "/" + file.fileName();
      ASSERT_TRUE(server.count(serverPath)) << serverPath;
      ASSERT_TRUE(device.count(devicePath)) << devicePath;
      EXPECT_EQ(server[serverPath], device[devicePath]);
      Bytes bytes(server[serverPath].begin(), server[serverPath].end());
      // The manifest is asked by the device folder's name even though these bytes come from the
      // server tree.
      EXPECT_TRUE(manifest->matches(term.deviceFolder, file.fileName(), bytes)) << serverPath;
    }
  }
}

TEST_F(PackRun, LinksPlantedAtItsTargetsAndOldTemporaryNamesRedirectNothing) {
  auto victim = dir.path() / "outside" / "precious";
  writeText(victim, "keep me");
  auto o = everything("planted");
  o.pools = {"Math_01"};
  auto q1 = *o.serverTree / "Lumora" / "Math_01" / "Q1.lcm";
  // Covers the manifest and one module. Each is replaced by a link to the victim file, and so are
  // eight names beside it of the form target.tmp-pid-n. The packer runs in this process, so
  // getpid() gives its process number too.
  for (const fs::path& target : {*o.manifest, q1}) {
    fs::create_directories(target.parent_path());
    fs::create_symlink(victim, target);
    for (int n = 0; n < 8; ++n) fs::create_symlink(victim, target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  }
  ASSERT_EQ(run(o), 0) << errors.str();
  EXPECT_EQ(readText(victim), "keep me");
  // symlink_status looks at the entry itself. A plain status would follow a link to the victim and
  // report a regular file as well.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*o.manifest)));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(q1)));
}

// Opening a FIFO to read normally waits for a writer, and none comes here, so a packer that simply
// opened the bank would hang the test.
TEST_F(PackRun, AFifoInPlaceOfABankIsRefusedWithoutBlocking) {
  fs::remove(banks() / "Math_02.bank");
  ASSERT_EQ(::mkfifo((banks() / "Math_02.bank").c_str(), 0644), 0);
  EXPECT_EQ(run(everything("fifo")), 1);
  EXPECT_NE(errors.str().find("Math_02.bank: cannot read it (not a regular file)"), std::string::npos) << errors.str();
  EXPECT_FALSE(fs::exists(out("fifo") / "digests.json"));
}

TEST_F(PackRun, TheSameBanksGiveTheSameBytes) {
  ASSERT_EQ(run(everything("a")), 0) << errors.str();
  ASSERT_EQ(run(everything("b")), 0) << errors.str();
  // Compares paths and contents of both trees and of the manifest, since all of them lie under the
  // run's folder.
  EXPECT_EQ(treeOf(out("a")), treeOf(out("b")));
  // Two runs that wrote nothing would also be equal.
  EXPECT_FALSE(treeOf(out("a")).empty());
}

TEST_F(PackRun, PoolOptionLimitsWhatIsWritten) {
  auto o = everything("one");
  o.pools = {"Math_02"};
  ASSERT_EQ(run(o), 0) << errors.str();
  auto server = treeOf(out("one") / "server");
  EXPECT_EQ(server.size(), 47u);
  // Finding the prefix at position 0 means the path starts with it.
  for (const auto& [path, bytes] : server) EXPECT_EQ(path.rfind("Lumora/Math_02/", 0), 0u) << path;
  std::string why;
  EXPECT_EQ(DigestManifest::parse(readText(out("one") / "digests.json"), why)->size(), 47u);

  // The fixture has no bank for this pool. Asking for it by name is an error, not a run with
  // nothing to do.
  o.pools = {"Math_03"};
  EXPECT_EQ(run(o), 1);
  EXPECT_NE(errors.str().find("no bank Math_03.bank"), std::string::npos) << errors.str();
}

TEST_F(PackRun, ABadBankIsRefusedNamingItsQuestionAndNothingIsWritten) {
  auto bad = testing::validBank(*findSubjectTerm("Math_02"));
  // Cuts out one whole line of 12 characters, line end included, which leaves question 5 with two
  // options where its page has three.
  bad.replace(bad.find("option: 5.3\n"), 12, "");
  writeText(banks() / "Math_02.bank", bad);
  EXPECT_EQ(run(everything("bad")), 1);
  EXPECT_NE(errors.str().find("Math_02 Q5 (Math_02.bank line"), std::string::npos) << errors.str();
  EXPECT_NE(errors.str().find("has 2 options; its page has 3"), std::string::npos) << errors.str();
  // Math_01 is still valid here, so this holds only if all banks are checked before the first file
  // is written.
  EXPECT_FALSE(fs::exists(out("bad"))) << "not even the good pool is written";
}

TEST_F(PackRun, ABankNotNamedAfterAPoolIsRefused) {
  writeText(banks() / "Maths.bank", "pool: Maths\n");
  EXPECT_EQ(run(everything("x")), 1);
  EXPECT_NE(errors.str().find("Maths.bank: not named after a pool"), std::string::npos) << errors.str();
}

TEST_F(PackRun, WithoutOutputsItOnlyChecks) {
  pack::PackOptions o;
  o.bankDir = banks();
  EXPECT_EQ(run(o), 0) << errors.str();
  EXPECT_EQ(treeOf(dir.path()).size(), 2u) << "only the two banks";
}

TEST_F(PackRun, ModulesFromTheDeviceTreeShowTheirTextsInTheApp) {
  testing::TestRuntime t;
  auto o = everything("unused");
  // Packs straight into the folder that stands for the device's storage in the test runtime, so
  // the modules can be read back below by the path the app uses.
  o.deviceTree = t.dataDir() / "device" / "storage" / "emulated" / "0";
  ASSERT_EQ(run(o), 0) << errors.str();
  registerContentModuleFormat(t->modules());

  const auto& term = testing::mathsTerm1();
  // Reads a module by its device path and loads it as the app would. The two frames are needed
  // because a load completes on a later tick.
  auto show = [&](const ContentFile& file) -> std::shared_ptr<Clip> {
    auto bytes = t->files().read(contentPath(FirstStorageRoot, term, file));
    EXPECT_TRUE(bytes) << file.fileName();
    if (!bytes) return nullptr;
    auto loader = std::make_shared<Loader>();
    t->stage()->addChild(loader);
    loader->loadBytes(*bytes);
    t->runFrames(2);
    return loader->content();
  };
  auto text = [](const std::shared_ptr<Clip>& root, const std::string& name) {
    auto field = root ? findAs<TextField>(*root, name) : nullptr;
    // A missing field gives a text that no module holds, so the comparison fails with a readable
    // message and no null is followed.
    return field ? field->text : std::string("(none)");
  };

  auto q1 = show({1, false});
  EXPECT_EQ(text(q1, "questionText"), "What is 1 + 1?");
  EXPECT_EQ(text(q1, "optionText1"), "1.1");
  EXPECT_EQ(text(q1, "optionText3"), "1.3");
  // The flag picks the feedback module of question 24; false, as above, picks the question itself.
  auto q24f = show({24, true});
  EXPECT_EQ(text(q24f, "feedbackText"), "Add 24 to itself: twice 24 is 48.");
}

TEST(SamplePack, TheBuildsManifestMatchesItsServerTree) {
  const fs::path share = LUMORA_SHARE_DIR;
  std::string why;
  auto manifest = DigestManifest::parse(readText(share / "digests.json"), why);
  ASSERT_TRUE(manifest) << why;
  std::size_t expected = 0;
  for (const auto& term : allSubjectTerms()) {
    // A pool without a bank has no modules to check and is left out of the expected count.
    if (!fs::exists(fs::path(LUMORA_CONTENT_DIR) / (std::string(term.serverFolder) + ".bank"))) continue;
    for (const auto& file : contentFileList(term)) {
      ++expected;
      auto text = readText(share / "server" / "Lumora" / term.serverFolder / file.fileName());
      EXPECT_TRUE(manifest->matches(term.deviceFolder, file.fileName(), Bytes(text.begin(), text.end())))
          << term.serverFolder << "/" << file.fileName();
    }
  }
  // The loop shows that each expected file has an entry; equal counts show that the manifest has
  // no others.
  EXPECT_EQ(manifest->size(), expected);
  // Without a lower bound, a wrong content folder would skip every pool, and an empty manifest
  // would then pass.
  EXPECT_GE(expected, 39u + 47u) << "both Mathematics pools at least";
}

}  // namespace
}  // namespace lumora
