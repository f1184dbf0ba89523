#pragma once
// SubjectMenu, the shell's main timeline and the app's entry module.
//   frame 1            start-up: the opening plays in vv (startApp)
//   frame 2 "Main"     the subject menu (showSubjectMenu)
//   frames 3 to 5      the term menus "Mathematics", "Scienc", "SocialStudies" (showTermMenu)
//   frames 6 to 11     the term frames "MathT1" ... "SocialStudiesT2", each with its ExamHost (openTerm)
// Controls by name: Mathematics, Scienc, SocialStudies, maSign, scSign, ssSign on "Main";
// MathT1, MathT2 (SciencT1, SciencT2 / SocialStudiesT1, SocialStudiesT2), t01Sign, t02Sign on a
// term menu; shellBack/backk on the term menus; shellExit/ExitBtn on "Main" and the term menus;
// vv on frames 1 to 5; examHost on the term frames.
// The shell also handles activation, deactivation and the back key for the
// whole app, and from the first showing of "Main" asks for storage permission
// on every touch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clip.h"
#include "platform/lifecycle.h"

namespace lumora {

class VideoClip;

class SubjectMenu : public Clip {
 public:
  static constexpr int Frames = 11;
  static constexpr const char* PermissionFile = "somefile.txt";

  SubjectMenu();

  // Frame scripts.
  void startApp();
  void showSubjectMenu();
  void showTermMenu();
  void openTerm();

  // App-wide lifecycle.
  void setVolume(double v);
  void handleActivate(Event& e);
  void handleDeactivate(Event& e);
  void handleKeys(Event& e);

  // Storage permission.
  void Permissions();
  // Runs with the added-to-stage event, or with null when called at once.
  void onStage(Event* e);
  using DisplayObject::onStage;  // the platform's "is this shown" test
  void onClick(Event& e);
  void onPerm(Event& e);

  // 0 until the first subject button; raised after each subject button's move.
  std::int32_t playVideo = 0;
  // Carries the permission request only; replaced on each showing of "Main".
  std::shared_ptr<FileHandle> F;

  std::shared_ptr<VideoClip> vv() const;

 private:
  void placeScreens();
  // Attaches action to touches of the named control of this screen, once.
  void wire(const std::string& control, const std::string& handler, std::function<void()> action);
  // A listener that does nothing once the shell is gone: the stage outlives it.
  Handler weakly(void (SubjectMenu::*method)(Event&));

  bool clickListened_ = false;
};

}  // namespace lumora
