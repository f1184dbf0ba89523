/*
 * Follows a Loader from load() or loadBytes() to its Complete event. The fixture registers a
 * factory for one path, puts a Loader on the stage and logs both the module's first frame script
 * and the Complete event in one list, so their order and number tell what happened. A load
 * finishes on a later tick, so tests look at the state before ticking as well as after.
 */
#include <gtest/gtest.h>

#include "platform/module_loader.h"
#include "test_support.h"

namespace lumora {
namespace {

// A module whose first frame records itself, holds a named button and starts
// a timer, so tests can see its scope end.
struct Module : Clip {
  explicit Module(std::vector<std::string>& log, int& ticks) : Clip(2), log_(log) {
    timeline().script(1, [this, &ticks] {
      // Holds the two-frame clip on frame 1. Without it the clip would play on and loop back here,
      // logging again and starting another timer.
      stop();
      log_.push_back("frame 1");
      scope().setInterval(1000, [&ticks] { ++ticks; });
    });
    auto b = std::make_shared<Clip>();
    b->name = "backk";
    addChild(b);
  }
  std::vector<std::string>& log_;
};

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t->modules().add("Ext/Test/random", [this] { return std::make_shared<Module>(log, ticks); });
    loader = std::make_shared<Loader>();
    t->stage()->addChild(loader);
    loader->addEventListener(events::Complete, {nullptr, "done"}, [this](Event&) { log.push_back("complete"); });
  }
  testing::TestRuntime t;
  std::shared_ptr<Loader> loader;
  std::vector<std::string> log;
  int ticks = 0;
};

TEST_F(LoaderTest, CompletesOnALaterTickAfterTheFirstFrameScript) {
  loader->load("Ext/Test/random");
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(loader->loading());
  t->tick();
  // The script comes first, so a Complete listener finds a module that has already set itself up.
  EXPECT_EQ(log, (std::vector<std::string>{"frame 1", "complete"}));
  ASSERT_NE(loader->content(), nullptr);
  EXPECT_EQ(loader->content()->parent(), loader.get());
}

TEST_F(LoaderTest, TheMainClipCanMoveOutOfTheLoader) {
  loader->load("Ext/Test/random");
  t->tick();
  auto host = std::make_shared<Container>();
  t->stage()->addChild(host);
  // addChild() moves the clip: it leaves the loader's children without a removeChild() call, and
  // its scope goes along with it.
  host->addChild(loader->content());
  EXPECT_TRUE(loader->children().empty());
  EXPECT_EQ(host->children().size(), 1u);
  t->runFrames(24);
  EXPECT_EQ(ticks, 1) << "the module keeps running where it was moved";
}

TEST_F(LoaderTest, ANewLoadGivesUpTheModuleShown) {
  loader->load("Ext/Test/random");
  t->tick();
  // Weak, so that the test does not itself keep the first module alive.
  std::weak_ptr<Clip> first = loader->content();
  loader->load("Ext/Test/random");
  EXPECT_TRUE(first.expired());
  t->runFrames(24);
  // The second module starts its timer on the first of these 24 ticks, so it is not due before the
  // 25th. A timer left over from the first module would have fired by now.
  EXPECT_EQ(ticks, 0) << "the first module's timer ended with it";
  EXPECT_EQ(log, (std::vector<std::string>{"frame 1", "complete", "frame 1", "complete"}));
}

TEST_F(LoaderTest, ANewLoadGivesUpALoadInProgress) {
  loader->load("Ext/Test/random");
  // Comes before any tick, so the first request is dropped unfinished and the log holds one "frame
  // 1" and one "complete", not two of each.
  loader->load("Ext/Test/random");
  t->runFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"frame 1", "complete"}));
  EXPECT_EQ(loader->children().size(), 1u);
}

TEST_F(LoaderTest, AMissingPathNeverCompletesAndSaysNothing) {
  loader->load("Ext/Nowhere/random");
  // Two seconds of ticks, where a good load needs one. Code that must notice a bad path has to
  // watch for the missing event itself.
  t->runFrames(48);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(t.lines.empty());
  EXPECT_EQ(loader->content(), nullptr);
}

TEST_F(LoaderTest, DestroyingTheLoaderBeforeCompletionIsSafe) {
  loader->load("Ext/Test/random");
  // The stage and the test both let go while the load is still pending, so the coming ticks must
  // not deliver to the loader.
  t->stage()->removeChild(*loader);
  loader.reset();
  t->runFrames(2);
  EXPECT_TRUE(log.empty());
}

TEST_F(LoaderTest, BytesGoToTheContentFactoryWhichMayRefuse) {
  t->modules().setBytesFactory([](const Bytes& b, std::string& why) -> std::shared_ptr<Clip> {
    if (b.empty()) {
      // A null return refuses the bytes, and the text left in why ends up in the diagnostic line
      // checked below.
      why = "empty";
      return nullptr;
    }
    auto c = std::make_shared<Clip>();
    c->name = std::string(b.begin(), b.end());
    return c;
  });
  loader->loadBytes({'o', 'k'});
  t->tick();
  ASSERT_NE(loader->content(), nullptr);
  EXPECT_EQ(loader->content()->name, "ok");
  log.clear();
  loader->loadBytes({});
  t->runFrames(3);
  EXPECT_TRUE(log.empty());
  // The clip named "ok" is gone too: a refused load does not bring back what was shown before it.
  EXPECT_EQ(loader->content(), nullptr);
  ASSERT_EQ(t.diags.size(), 1u);
  EXPECT_NE(t.diags[0].find("empty"), std::string::npos);
}

}  // namespace
}  // namespace lumora
