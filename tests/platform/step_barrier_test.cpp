// An exception out of app code ends only the step that threw: it is reported
// in one diagnostic line and the loop, and everything else in it, goes on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/clip.h"
#include "platform/module_loader.h"
#include "test_support.h"

namespace lumora {
namespace {

// noreturn lets a lambda that has to return a value consist of this call alone, as the bytes
// factory in the ContentModule case does.
[[noreturn]] void fail() { throw std::runtime_error("boom"); }

struct ThrowingCase {
  const char* name;
  // Makes one piece of app code throw on the next tick (or the input given).
  std::function<void(testing::TestRuntime&)> arm;
  // Run after the first tick, for cases that throw only when an input arrives. Rows whose arm is
  // enough leave it out, and the test then skips it.
  std::function<void(testing::TestRuntime&)> input = nullptr;
};

class StepBarrier : public ::testing::TestWithParam<ThrowingCase> {};

TEST_P(StepBarrier, ReportsOnceAndTheAppKeepsTicking) {
  testing::TestRuntime t;
  // Work in every step, beside the one that throws, that must still happen.
  auto clip = std::make_shared<Clip>(3);
  int clipFrames = 0, enterFrames = 0, timerCalls = 0, laterWork = 0;
  // A script on each of the three frames makes clipFrames count every frame entered, however often
  // the clip loops.
  for (int f = 1; f <= 3; ++f) clip->timeline().script(f, [&] { ++clipFrames; });
  t->stage()->addChild(clip);
  clip->start();
  clip->addEventListener(events::EnterFrame, {nullptr, "count"}, [&](Event&) { ++enterFrames; });
  // 40 ms is just under one tick at 24 a second, about 41.7 ms, so the timer is due once on each
  // tick.
  t->appScope().setInterval(40, [&] { ++timerCalls; });

  GetParam().arm(t);
  // Posted after arm(), so in the cases that throw from posted work it queues behind the work that
  // throws.
  t->appScope().post([&] { ++laterWork; });
  t->tick();
  if (GetParam().input) GetParam().input(t);
  t->runFrames(24);

  // Each case throws exactly once, by a flag, by removing itself or by being a single event, so a
  // second line would mean that one failure was reported twice.
  ASSERT_EQ(t.diags.size(), 1u);
  EXPECT_NE(t.diags[0].find("threw: "), std::string::npos) << t.diags[0];
  EXPECT_EQ(t->tickCount(), 25u);
  EXPECT_EQ(clipFrames, 26) << "frame 1 on start, then one a tick";
  EXPECT_EQ(enterFrames, 25);
  EXPECT_EQ(timerCalls, 25);
  EXPECT_EQ(laterWork, 1) << "work posted after the one that threw still runs";
}

const ThrowingCase throwingCases[] = {
    {"FrameScript",
     [](testing::TestRuntime& t) {
       auto c = std::make_shared<Clip>(2);
       auto thrown = std::make_shared<bool>(false);
       c->timeline().script(2, [thrown] {
         // exchange() sets the flag before the throw, so when the looping clip comes back to frame
         // 2 the script is quiet. The flag is shared because it has to live on after arm()
         // returns.
         if (!std::exchange(*thrown, true)) fail();
       });
       t->stage()->addChild(c);
       c->start();
     }},
    {"EnterFrameListener",
     [](testing::TestRuntime& t) {
       // Attached after the counting listener's clip, so the count still runs first.
       auto o = std::make_shared<Container>();
       t->stage()->addChild(o);
       // Captures a raw pointer: a shared_ptr held by the object's own listener would make the
       // object keep itself alive. The listener is removed before fail(), as nothing after the
       // throw runs.
       o->addEventListener(events::EnterFrame, {nullptr, "once"}, [o = o.get()](Event&) {
         o->removeEventListener(events::EnterFrame, {nullptr, "once"});
         fail();
       });
     }},
    {"IntervalTimer",
     [](testing::TestRuntime& t) {
       // On the heap because the timer fires after arm() has returned, and shared so that the id
       // setInterval() hands back can be filled in once the closure exists. With a period of 1 ms
       // the timer is due on the next tick.
       auto id = std::make_shared<int>();
       *id = t->appScope().setInterval(1, [&t, id] {
         t->appScope().clearInterval(*id);
         fail();
       });
     }},
    {"PostedWork", [](testing::TestRuntime& t) { t->appScope().post([] { fail(); }); }},
    {"NotAStandardException", [](testing::TestRuntime& t) { t->appScope().post([] { throw 42; }); }},
    {"RenderHook",
     [](testing::TestRuntime& t) {
       auto thrown = std::make_shared<bool>(false);
       t->setRenderHook([thrown] {
         if (!std::exchange(*thrown, true)) fail();
       });
     }},
    {"TouchListener",
     [](testing::TestRuntime& t) { t->stage()->addEventListener(events::Touch, {nullptr, "t"}, [](Event&) { fail(); }); },
     [](testing::TestRuntime& t) { t->touch(1, 1); }},
    {"BackKeyListener",
     [](testing::TestRuntime& t) { t->stage()->addEventListener(events::KeyDown, {nullptr, "k"}, [](Event&) { fail(); }); },
     [](testing::TestRuntime& t) {
       t->keyBack();
       EXPECT_FALSE(t->lifecycle().exitRequested()) << "a failed listener does not leave the app";
     }},
    {"ContentModule",
     [](testing::TestRuntime& t) {
       t->modules().setBytesFactory([](const Bytes&, std::string&) -> std::shared_ptr<Clip> { fail(); });
       auto loader = std::make_shared<Loader>();
       // The stage keeps the loader alive after arm() returns, until the tick on which its bytes
       // reach the throwing factory.
       t->stage()->addChild(loader);
       loader->loadBytes(Bytes{1, 2, 3});
     }},
    {"ActivateListener",
     [](testing::TestRuntime& t) { t->stage()->addEventListener(events::Activate, {nullptr, "a"}, [](Event&) { fail(); }); },
     [](testing::TestRuntime& t) { t->activate(); }},
};

// The row's name becomes the end of the test's name, so names in the table must be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Throwers, StepBarrier, ::testing::ValuesIn(throwingCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StepBarrierLine, SaysWhichStepThrewAndWhat) {
  testing::TestRuntime t;
  t->appScope().post([] { fail(); });
  t->tick();
  // Pins the whole line: the step, then "threw: ", then the exception's own text. The table test
  // looks only for the middle part, so a change to that wording breaks both.
  EXPECT_EQ(t.diags, std::vector<std::string>{"posted work threw: boom"});
}

}  // namespace
}  // namespace lumora
