// Window events as the runtime's input, tested with made-up SDL events.
#include "app/window/input_mapper.h"

#include <gtest/gtest.h>

#include "platform/display_nodes.h"
#include "test_support.h"

namespace lumora::testing {
namespace {

// The defaults describe a left button on an ordinary mouse. SDL marks mouse events it makes from
// touches with SDL_TOUCH_MOUSEID in which, so a test can pass that instead.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.x = x;
  e.button.y = y;
  e.button.button = button;
  e.button.which = which;
  return e;
}

// SDL gives finger positions as fractions of the window, not pixels: 0.5 across a window 1024 wide
// is pixel 512.
SDL_Event finger(Uint32 type, SDL_FingerID id, float fx, float fy) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = fx;
  e.tfinger.y = fy;
  return e;
}

SDL_Event key(SDL_Keycode k, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// A 1024x768 window: the stage is scaled by 0.8 with 96-pixel bars above and below.
class WindowInput : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& stage = *t->stage();
    // Records touches as they reach the stage, so the tests check the whole way from SDL event to
    // runtime event and not just the mapper's own state.
    stage.addEventListener(events::Touch, ListenerKey{this, "touch"}, [this](Event& e) {
      auto& te = static_cast<TouchEvent&>(e);
      touches.push_back({te.stageX, te.stageY});
    });
    stage.addEventListener(events::KeyDown, ListenerKey{this, "key"}, [this](Event&) { ++backs; });
    stage.addEventListener(events::Activate, ListenerKey{this, "on"}, [this](Event&) { focus += "+"; });
    stage.addEventListener(events::Deactivate, ListenerKey{this, "off"}, [this](Event&) { focus += "-"; });
  }
  void send(const SDL_Event& e) { input.handle(e, view, 1024, 768); }

  // Must stay above input, which is built from it: members are initialised in the order they are
  // declared.
  TestRuntime t;
  InputMapper input{t.rt()};
  // A window pixel maps to the stage as x / 0.8 and (y - 96) / 0.8, so (512, 384) becomes (640,
  // 360), the centre.
  Letterbox view = Letterbox::fit(1280, 720, 1024, 768);
  std::vector<StagePoint> touches;
  int backs = 0;
  // Gains one "+" per activation and one "-" per deactivation, so a comparison checks their order
  // as well as their number.
  std::string focus;
};

TEST_F(WindowInput, AClickOnOneSpotTouchesThereInStageCoordinates) {
  send(mouseButton(SDL_MOUSEBUTTONDOWN, 512, 384));
  EXPECT_TRUE(touches.empty()) << "a press alone is no touch";
  // The release is two pixels off the press and still counts as a tap. The touch is reported where
  // the press was: 514 would have given 642.5, not 640.
  send(mouseButton(SDL_MOUSEBUTTONUP, 514, 385));
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_DOUBLE_EQ(touches[0].x, 640);
  EXPECT_DOUBLE_EQ(touches[0].y, 360);

  send(mouseButton(SDL_MOUSEBUTTONDOWN, 0, 96));  // the stage's top-left corner
  send(mouseButton(SDL_MOUSEBUTTONUP, 0, 96));
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_DOUBLE_EQ(touches[1].x, 0);
  EXPECT_DOUBLE_EQ(touches[1].y, 0);
}

// All cases go through the same mapper, one after another, so a press must not linger after its
// release. Otherwise the lone release in "release without press" could complete an earlier one.
TEST_F(WindowInput, PressesThatAreNotTapsTouchNothing) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
  };
  const Case cases[] = {
      {"dragged away", {mouseButton(SDL_MOUSEBUTTONDOWN, 100, 300), mouseButton(SDL_MOUSEBUTTONUP, 400, 300)}},
      {"on the bar", {mouseButton(SDL_MOUSEBUTTONDOWN, 500, 40), mouseButton(SDL_MOUSEBUTTONUP, 500, 40)}},
      {"right button", {mouseButton(SDL_MOUSEBUTTONDOWN, 500, 400, SDL_BUTTON_RIGHT),
                        mouseButton(SDL_MOUSEBUTTONUP, 500, 400, SDL_BUTTON_RIGHT)}},
      {"release without press", {mouseButton(SDL_MOUSEBUTTONUP, 500, 400)}},
      {"made up from a finger", {mouseButton(SDL_MOUSEBUTTONDOWN, 500, 400, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
                                 mouseButton(SDL_MOUSEBUTTONUP, 500, 400, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}},
  };
  for (const auto& c : cases) {
    for (const auto& e : c.events) send(e);
    EXPECT_TRUE(touches.empty()) << c.what;
    touches.clear();
  }
}

// Finger 8 taps while finger 7 is still down, so presses have to be kept per finger id. Finger 8
// lands on pixel 256, which is 320 on the stage; finger 7 moves from pixel 512 to about 922 and
// yields nothing.
TEST_F(WindowInput, FingerTapsTouchEachFingerOnItsOwn) {
  send(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
  send(finger(SDL_FINGERDOWN, 8, 0.25f, 0.5f));
  send(finger(SDL_FINGERUP, 8, 0.25f, 0.5f));
  send(finger(SDL_FINGERUP, 7, 0.9f, 0.5f));  // slid away: no touch
  ASSERT_EQ(touches.size(), 1u);
  EXPECT_DOUBLE_EQ(touches[0].x, 320);
  EXPECT_DOUBLE_EQ(touches[0].y, 360);
}

TEST_F(WindowInput, BackKeysAreTheBackKeyOncePerPress) {
  for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_AC_BACK}) send(key(k));
  EXPECT_EQ(backs, 3);
  send(key(SDLK_ESCAPE, true));  // held down: repeats are not new presses
  send(key(SDLK_a));
  send(key(SDLK_RETURN));
  // The listener counts key events without looking at the key, so an unchanged 3 shows that the
  // repeat, the letter and Return sent no KeyDown to the stage.
  EXPECT_EQ(backs, 3);
  EXPECT_FALSE(input.closeRequested()) << "the back key never closes the window";
}

TEST_F(WindowInput, FocusIsActivationAndClosingIsRequestedOnce) {
  send(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  send(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(focus, "+-+");
  EXPECT_FALSE(input.closeRequested());
  send(windowEvent(SDL_WINDOWEVENT_CLOSE));
  EXPECT_TRUE(input.closeRequested());

  // The first mapper already reports a close request, so SDL_QUIT needs a new one to be tested by
  // itself.
  InputMapper other(t.rt());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  other.handle(quit, view, 1024, 768);
  EXPECT_TRUE(other.closeRequested());
}

TEST_F(WindowInput, ThePointerIsTrackedOnTheStageOnly) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 512;
  move.motion.y = 384;
  send(move);
  ASSERT_TRUE(input.pointer());
  EXPECT_DOUBLE_EQ(input.pointer()->x, 640);
  move.motion.y = 20;  // over the bar
  send(move);
  EXPECT_FALSE(input.pointer());
  // Brings the pointer back onto the stage first; otherwise it would already be empty and the
  // check after the leave event would prove nothing.
  move.motion.y = 384;
  send(move);
  send(windowEvent(SDL_WINDOWEVENT_LEAVE));
  EXPECT_FALSE(input.pointer());
}

// The button covers x 540 to 739 and y 310 to 409, so the first click, at stage (640, 360), hits
// its centre. The path joins the names from the menu down and skips the container without one. The
// second click hits no child and is reported as "stage".
TEST_F(WindowInput, ReportsEachTouchWithWhatTookIt) {
  auto menu = std::make_shared<Container>();
  menu->name = "menu";
  auto button = makeRect(200, 100, 0xFFFFFF);
  button->name = "Mathematics";
  button->x = 540;
  button->y = 310;
  auto unnamed = std::make_shared<Container>();
  unnamed->addChild(button);
  menu->addChild(unnamed);
  t->stage()->addChild(menu);
  // The button takes itself away when touched, as a menu button does by moving its menu on.
  button->addEventListener(events::Touch, ListenerKey{this, "away"},
                          [holder = unnamed.get(), b = button.get()](Event&) { holder->removeChild(*b); });
  // Drops the test's own reference, so nothing here keeps the button alive once its listener
  // removes it. The reported path must still hold its name.
  button.reset();
  std::vector<std::string> log;
  input.onTouch([&](const StagePoint& p, const std::string& hitPath) {
    // The cast truncates, so pixel 10, which is 12.5 on the stage, is logged as 12.
    log.push_back(std::to_string(int(p.x)) + " " + hitPath);
  });
  send(mouseButton(SDL_MOUSEBUTTONDOWN, 512, 384));
  send(mouseButton(SDL_MOUSEBUTTONUP, 512, 384));
  send(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 384));
  send(mouseButton(SDL_MOUSEBUTTONUP, 10, 384));
  EXPECT_EQ(log, (std::vector<std::string>{"640 menu/Mathematics", "12 stage"}));
  EXPECT_TRUE(unnamed->children().empty());
}

// The flag on the button counts for itself and for the children inside it, but not for its parent,
// the stage, or its sibling plain. A null object gives no hand.
TEST(HandCursor, FollowsTheAncestorChain) {
  auto stage = std::make_shared<Stage>();
  auto button = std::make_shared<Container>();
  auto panel = makeRect(100, 50, 0xFFFFFF);
  auto label = makeText("Go", 100, 50, 20, 0);
  button->addChild(panel);
  button->addChild(label);
  stage->addChild(button);
  auto plain = makeRect(10, 10, 0);
  stage->addChild(plain);

  EXPECT_FALSE(showsHandCursor(nullptr));
  EXPECT_FALSE(showsHandCursor(label.get()));
  button->handCursor = true;
  EXPECT_TRUE(showsHandCursor(label.get()));
  EXPECT_TRUE(showsHandCursor(panel.get()));
  EXPECT_TRUE(showsHandCursor(button.get()));
  EXPECT_FALSE(showsHandCursor(plain.get()));
  EXPECT_FALSE(showsHandCursor(stage.get()));
}

// Feeds the result of hitTest straight into showsHandCursor. The panel covers 100 to 299 by 100 to
// 199, so (150, 150) hits it and finds the flag on its parent, while (50, 50) misses. Hiding the
// button takes its panel out of the hit test too.
TEST(HandCursor, IsShownOverWhatTheRuntimeHits) {
  TestRuntime t;
  auto button = std::make_shared<Container>();
  button->handCursor = true;
  auto panel = makeRect(200, 100, 0xFFFFFF);
  button->x = 100;
  button->y = 100;
  button->addChild(panel);
  t->stage()->addChild(button);
  EXPECT_TRUE(showsHandCursor(t->hitTest(150, 150)));
  EXPECT_FALSE(showsHandCursor(t->hitTest(50, 50)));
  button->visible = false;
  EXPECT_FALSE(showsHandCursor(t->hitTest(150, 150)));
}

}  // namespace
}  // namespace lumora::testing
