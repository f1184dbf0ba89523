// The shell's app-wide handlers: volume on activation and deactivation, the
// back key, and the storage-permission request made on every touch.
#include "platform/runtime.h"
#include "shell/subject_menu.h"

namespace lumora {

Handler SubjectMenu::weakly(void (SubjectMenu::*method)(Event&)) {
  std::weak_ptr<int> life = lifeToken();
  return [this, life, method](Event& e) {
    if (!life.expired()) (this->*method)(e);
  };
}

void SubjectMenu::setVolume(double v) { Runtime::current().sound().setVolume(v); }

void SubjectMenu::handleActivate(Event&) {
  setVolume(1);
  Runtime::current().lifecycle().keepAwake();
}

void SubjectMenu::handleDeactivate(Event&) { setVolume(0); }

void SubjectMenu::handleKeys(Event& e) {
  auto* key = dynamic_cast<KeyEvent*>(&e);
  if (!key || key->key != "back") return;
  e.preventDefault();
  e.stopImmediatePropagation();
}

void SubjectMenu::Permissions() {
  if (onStage()) {
    onStage(nullptr);
    return;
  }
  addEventListener(events::AddedToStage, {this, "onStage"}, [this](Event& e) { onStage(&e); });
}

void SubjectMenu::onStage(Event*) {
  removeEventListener(events::AddedToStage, {this, "onStage"});
  F = std::make_shared<FileHandle>(PermissionFile);
  F->addEventListener(events::PermissionStatus, {this, "onPerm"}, weakly(&SubjectMenu::onPerm));
  // Registered once: a later showing would attach the same listener again, which changes nothing.
  if (clickListened_) return;
  clickListened_ = true;
  scope().listen(*Runtime::current().stage(), events::Touch, {this, "onClick"}, weakly(&SubjectMenu::onClick));
}

void SubjectMenu::onClick(Event&) {
  if (F) F->requestPermission();
}

void SubjectMenu::onPerm(Event&) {}

}  // namespace lumora
