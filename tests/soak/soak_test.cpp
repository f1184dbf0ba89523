// A long headless run of the whole app: exams over all six pools, each driven
// by random touches on whatever is shown and touchable, next, previous,
// finish, review, back to the results, repeat, activation changes and the
// back key, and left by its back button. It must end with no crash, a store
// that holds exactly what the touched pages wrote (live and on disk), the same
// number of objects on the stage at every return to "Main", and nothing of a
// left exam still alive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <random>

#include "app_driver.h"
#include "common/mark_store.h"
#include "platform/atomic_file.h"
#include "question/answer_option.h"
#include "store_model.h"
#include "test_support.h"

namespace lumora {
namespace {

using drive::AppDriver;

// Scale the run here (or with LUMORA_SOAK_EXAMS=N for a longer one by hand).
constexpr int Exams = 100;
constexpr int ActionsPerExam = 60;
constexpr std::uint32_t Seed = 20240907;

int examCount() {
  if (const char* v = std::getenv("LUMORA_SOAK_EXAMS"); v && std::atoi(v) > 0) return std::atoi(v);
  return Exams;
}

bool named(const DisplayObject* o, std::initializer_list<const char*> names) {
  for (; o; o = o->parent())
    for (const char* n : names)
      if (o->name == n) return true;
  return false;
}

// Controls a random touch must not reach: leaving is the run's own step, and
// exit would end the app.
bool leavesTheExam(const DisplayObject* o) { return named(o, {"backk", "ExitBtn", "shellBack", "shellExit"}); }

bool touchableChain(const DisplayObject& obj) {
  for (const DisplayObject* o = &obj; o; o = o->parent())
    if (!o->visible || !o->touchEnabled) return false;
  return true;
}

class Soak : public ::testing::Test {
 protected:
  Soak() {
    drive::installAllContent(t.dataDir());
    app = std::make_unique<AppDriver>(t.rt());
  }

  static RuntimeConfig config(const drive::RefusingPort& probe) {
    RuntimeConfig c;
    drive::applyAppSettings(c, probe.url());
    return c;
  }

  // ---- the actions, each a no-op where its control is not shown
  void randomTouch() {
    auto exam = app->exam();
    if (!exam) return;
    std::vector<DisplayObject*> candidates;
    forEachInTree(*exam, [&](DisplayObject& o) {
      if (&o == exam.get() || leavesTheExam(&o) || !touchableChain(o)) return;
      auto b = o.globalBounds();
      if (b && b->w > 0 && b->h > 0) candidates.push_back(&o);
    });
    if (candidates.empty()) return;
    touchAndLearn(*candidates[pick(candidates.size())]);
  }

  void answer() {
    auto page = app->page();
    if (!page) return;
    if (auto option = page->option(1 + static_cast<int>(pick(static_cast<std::size_t>(page->optionCount())))))
      touchAndLearn(*option);
  }

  void review() {
    if (app->screen() != AppDriver::Results) return;
    if (auto row = app->exam()->childByName("go" + std::to_string(1 + pick(ExamTimeline::DrawSize))))
      touchAndLearn(*row);
  }

  void examControl(const char* name) {
    if (auto c = app->exam() ? app->exam()->childByName(name) : nullptr) touchAndLearn(*c);
  }

  void activation() {
    active = !active;
    if (active) t->activate();
    else t->deactivate();
    EXPECT_EQ(t->sound().volume(), active ? 1.0 : 0.0) << trail();
  }

  void backKey() { EXPECT_TRUE(t->keyBack()) << "the back key is always swallowed\n" << trail(); }

  void wait() { t->runFrames(1 + static_cast<int>(pick(48))); }

  // Touches the object's centre unless a leaving control lies there, and
  // learns from what takes the touch what the store will hold. The chain is
  // read before the touch: its handler may remove what it touched.
  void touchAndLearn(const DisplayObject& obj) {
    auto b = obj.globalBounds();
    if (!b) return;
    DisplayObject* target = t->hitTest(b->x + b->w / 2, b->y + b->h / 2);
    if (!target || leavesTheExam(target)) return;
    bool repeat = named(target, {"rep"});
    int question = 0, option = 0;
    for (DisplayObject* o = target; o && !question; o = o->parent()) {
      auto* page = dynamic_cast<QuestionPage*>(o->parent());
      if (page && dynamic_cast<AnswerOption*>(o) && o->name.rfind("r_", 0) == 0) {
        question = page->question();
        option = std::atoi(o->name.c_str() + 2);
      }
    }
    if (app->touch(obj) != target) return;
    if (repeat) model.cleared();
    if (question) {
      model.answered(question, option);
      ++answersTouched;
    }
  }

  // ---- checks
  void checkStore(const SubjectTerm& term) {
    auto store = openMarkStore();
    for (const auto& d : model.differences(store->data(), term)) ADD_FAILURE() << d << "\n" << trail();
    // Every answer is flushed as it is written and a clear removes the file,
    // so the file holds the live answers.
    std::map<std::string, StoreValue> onDisk;
    if (std::filesystem::exists(store->file())) {
      auto bytes = readFileWhole(store->file(), 1u << 20);
      auto decoded = bytes ? decodeStore(std::string(bytes->begin(), bytes->end())) : std::nullopt;
      ASSERT_TRUE(decoded) << "the store file does not read back\n" << trail();
      onDisk = *decoded;
    }
    EXPECT_EQ(soak::answerKeys(onDisk), soak::answerKeys(store->data())) << trail();
  }

  void remember(const std::shared_ptr<DisplayObject>& o) {
    if (o) alive[o.get()] = o;
  }

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

  std::string trail() const {
    std::string s = "last actions:";
    for (const auto& a : recent) s += " " + a;
    return s;
  }

  drive::RefusingPort probe;
  testing::TestRuntime t{config(probe)};
  std::unique_ptr<AppDriver> app;
  soak::StoreModel model;
  std::mt19937 rng{Seed};
  std::deque<std::string> recent;
  std::map<const void*, std::weak_ptr<DisplayObject>> alive;
  bool active = true;
  int answersTouched = 0;
  std::map<AppDriver::Screen, int> onScreen;
};

TEST_F(Soak, ExamsOverEveryPoolEndConsistentWithFlatObjectCounts) {
  const auto started = std::chrono::steady_clock::now();
  struct Action {
    const char* name;
    int weight;
    std::function<void()> run;
  };
  auto on = [this](AppDriver::Screen screen, const char* control) {
    return [this, screen, control] {
      if (app->screen() == screen) examControl(control);
    };
  };
  const std::vector<Action> actions = {
      {"touch", 8, [this] { randomTouch(); }},
      {"answer", 5, [this] { answer(); }},
      {"next", 4, on(AppDriver::Answer, "nextq_btn")},
      {"previous", 3, on(AppDriver::Answer, "prevq_btn")},
      {"finish", 1, on(AppDriver::Answer, "btn_ex")},
      {"review", 3, [this] { review(); }},
      {"backQ", 2, on(AppDriver::Review, "backQ")},
      {"repeat", 1, on(AppDriver::Results, "rep")},
      {"activation", 1, [this] { activation(); }},
      {"key back", 1, [this] { backKey(); }},
      {"wait", 2, [this] { wait(); }},
  };
  std::vector<int> cumulative;
  int total = 0;
  for (const auto& a : actions) cumulative.push_back(total += a.weight);

  std::size_t objectsAtMain = 0;
  const int exams = examCount();
  for (int e = 0; e < exams; ++e) {
    const SubjectTerm& term = allSubjectTerms()[static_cast<std::size_t>(e) % allSubjectTerms().size()];
    recent.clear();
    recent.push_back("exam " + std::to_string(e + 1) + " " + term.serverFolder + ":");
    ASSERT_TRUE(app->openExam(term)) << "exam " << e + 1 << " (" << term.title << ") did not open; shell at "
                                     << app->shellLabel();
    for (int a = 0; a < ActionsPerExam; ++a) {
      int r = static_cast<int>(pick(static_cast<std::size_t>(total)));
      std::size_t k = 0;
      while (r >= cumulative[k]) ++k;
      recent.push_back(actions[k].name);
      if (recent.size() > 24) recent.pop_front();
      actions[k].run();
      app->pause(1 + static_cast<int>(pick(4)));
      ASSERT_NE(app->exam(), nullptr) << "the exam went away\n" << trail();
      ++onScreen[app->screen()];
      remember(app->exam());
      remember(app->page());
      ASSERT_NO_FATAL_FAILURE(checkStore(term));
      if (HasFailure()) return;
    }
    if (!active) activation();

    ASSERT_TRUE(app->leaveExam()) << "could not leave exam " << e + 1 << "\n" << trail();
    model.cleared();
    app->pause(4);
    ASSERT_NO_FATAL_FAILURE(checkStore(term));
    EXPECT_TRUE(openMarkStore()->data().empty()) << "back clears the store";

    std::size_t objects = app->objectCount();
    if (e == 0) objectsAtMain = objects;
    ASSERT_EQ(objects, objectsAtMain) << "objects on the stage at Main after exam " << e + 1;
    for (const auto& [raw, weak] : alive)
      ASSERT_TRUE(weak.expired()) << "an object of a left exam is still alive after exam " << e + 1;
    alive.clear();
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "soak: " << exams << " exams, " << answersTouched << " answers touched, " << t->tickCount()
            << " frames, " << objectsAtMain << " objects at Main, " << seconds << " s; actions ended on the start, answer, "
            << "results and review screens: " << onScreen[AppDriver::Start] << ", " << onScreen[AppDriver::Answer] << ", "
            << onScreen[AppDriver::Results] << ", " << onScreen[AppDriver::Review] << "\n";
  EXPECT_GT(onScreen[AppDriver::Review], 0) << "the run never reached a review";
}

}  // namespace
}  // namespace lumora
