/*
 * Makes the module registered under a path, giving it a scope and a place on the stage before
 * starting it.
 */
#include "app/start_app.h"

#include "platform/scope.h"

namespace lumora {

bool startEntryModule(Runtime& rt, const std::string& path) {
  const ModuleFactory* f = rt.modules().find(path);
  if (!f) return false;
  auto root = (*f)();
  root->setOwnScope(std::make_shared<Scope>());
  rt.stage()->addChild(root);
  root->start();
  return true;
}

}  // namespace lumora
