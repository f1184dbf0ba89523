/*
 * Tests ScriptRunner by feeding it short scripts as streams and checking its status, output and
 * error text. runScript starts a small demo module as the entry module and collects trace lines
 * and the runner's output in one stream, so the expected text also fixes their order. The last
 * test puts its own object on the stage instead, to have a hidden one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/script_runner.h"
#include "app/start_app.h"
#include "common/mark_store.h"
#include "platform/display_nodes.h"
#include "test_support.h"

namespace lumora {
namespace {

// A small entry module: a button that starts a counter clip playing, and a
// text field that shows how many frames it has played.
struct DemoModule : Clip {
  DemoModule() : Clip(1) {
    auto button = std::make_shared<Clip>();
    button->name = "go";
    auto face = makeRect(200, 100, 0x336699);
    // The name lets a script reach the rectangle as "go/face"; a touch there is expected to set
    // off the button's listener too.
    face->name = "face";
    button->addChild(face);
    button->x = 100;
    button->y = 100;
    addChild(button);
    counter = std::make_shared<Clip>(60);
    counter->name = "counter";
    // Holds the counter on frame 1, so that it advances only after the button calls play().
    counter->timeline().script(1, [this] { counter->stop(); });
    addChild(counter);
    label = makeText("idle", 100, 30, 20, 0);
    label->name = "label";
    addChild(label);
    button->addEventListener(events::Touch, {this, "go"}, [this](Event&) {
      counter->play();
      // Gives the script's "store" command something to print, while the trace line below shows
      // that the handler ran.
      openMarkStore()->set("varQ1", std::int64_t{1});
      Runtime::current().trace("go");
    });
    addEventListener(events::EnterFrame, {this, "show"}, [this](Event&) {
      label->text = "frame " + std::to_string(counter->currentFrame());
    });
  }
  void startCounter() { counter->start(); }
  std::shared_ptr<Clip> counter;
  std::shared_ptr<TextField> label;
};

struct Run {
  int status;
  std::string out;
  std::string err;
};

Run runScript(const std::string& script) {
  testing::TestRuntime t;
  t->modules().add("demo", [] {
    auto m = std::make_shared<DemoModule>();
    // A plain pointer, because a shared_ptr held by the module's own script would form a cycle and
    // keep the module alive.
    m->timeline().script(1, [raw = m.get()] { raw->startCounter(); });
    return m;
  });
  std::ostringstream out, err;
  t->setTraceSink([&](const std::string& l) { out << l << "\n"; });
  EXPECT_TRUE(startEntryModule(t.rt(), "demo"));
  ScriptRunner runner(t.rt(), out, err);
  std::istringstream in(script);
  int status = runner.run(in, "test.script");
  return {status, out.str(), err.str()};
}

TEST(ScriptRunner, TapsAButtonStepsFramesAndDumpsTheTree) {
  // The touch sets the counter playing from frame 1, and 48 frames later it stands at 49, short of
  // its 60, so no wrap-around blurs the count.
  auto r = runScript("# start the counter\ntouch go\nframes 48\ndump counter\nstore\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "go\n"
            "{\"children\":[],\"frame\":49,\"kind\":\"clip\",\"label\":\"\",\"name\":\"counter\",\"totalFrames\":60,"
            "\"visible\":true}\n"
            "{\"varQ1\":1}\n");
}

TEST(ScriptRunner, DumpsTextFieldsWithTheirText) {
  // A second is expected to run 24 frames, which takes the counter from 1 to 25.
  auto r = runScript("touch go/face\nseconds 1\ndump label\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"text\":\"frame 25\""), std::string::npos) << r.out;
}

TEST(ScriptRunner, BadLinesStopTheRunWithStatusTwoNamingTheLine) {
  struct Case { const char* script; const char* message; };
  for (auto c : {Case{"frames 2\njump high\n", "test.script:2: unknown command 'jump'"},
                 Case{"touch nothing/here\n", "test.script:1: no visible object at path 'nothing/here'"},
                 Case{"frames many\n", "test.script:1: 'frames' needs a number"},
                 Case{"tap 1\n", "test.script:1: 'tap' needs X Y"},
                 Case{"key home\n", "test.script:1: unknown key 'home'"},
                 Case{"dump ghost\n", "test.script:1: no visible object at path 'ghost'"}}) {
    auto r = runScript(c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(ScriptRunner, HiddenObjectsAreNotFoundByPath) {
  testing::TestRuntime t;
  auto root = std::make_shared<Container>();
  auto kid = makeRect(10, 10, 0);
  kid->name = "kid";
  // The object exists under the right name, so only a lookup that checks visibility can fail to
  // find it.
  kid->visible = false;
  root->addChild(kid);
  t->stage()->addChild(root);
  std::ostringstream out, err;
  ScriptRunner runner(t.rt(), out, err);
  std::istringstream in("touch kid\n");
  // The same status as for a path that names nothing.
  EXPECT_EQ(runner.run(in, "s"), 2);
}

}  // namespace
}  // namespace lumora
