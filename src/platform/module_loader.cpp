/*
 * Turns a path or a block of bytes into a clip shown under the loader, on a later turn than the
 * request. load() and loadBytes() both unload first, then give begin() a build function to post,
 * and finish() attaches what it returns. The generation count ties these steps together, so a
 * superseded build is dropped.
 */
#include "platform/module_loader.h"

#include "platform/runtime.h"
#include "platform/scope.h"

namespace lumora {

const ModuleFactory* ModuleRegistry::find(const std::string& path) const {
  auto it = factories_.find(path);
  return it == factories_.end() ? nullptr : &it->second;
}

void Loader::unload() {
  // A build still queued in begin() finds its number outdated and returns without building.
  ++generation_;
  pending_ = false;
  auto c = content_.lock();
  content_.reset();
  if (!c) return;
  if (c->parent() == this) {
    if (auto* s = c->ownScope()) s->cancel();
    removeChild(*c);
  }
}

void Loader::load(const std::string& path) {
  unload();
  const ModuleFactory* factory = Runtime::current().modules().find(path);
  if (!factory) return;  // never completes, as a missing module in the package does
  // Copied because the build runs later, when add() may have replaced the registry's entry.
  ModuleFactory make = *factory;
  begin([make] { return make(); });
}

void Loader::loadBytes(Bytes bytes) {
  unload();
  const auto& factory = Runtime::current().modules().bytesFactory();
  if (!factory) {
    Runtime::current().diag("loader: no content module support");
    return;
  }
  auto shared = std::make_shared<Bytes>(std::move(bytes));
  begin([factory, shared]() -> std::shared_ptr<Clip> {
    std::string why;
    auto root = factory(*shared, why);
    if (!root) Runtime::current().diag("content module refused: " + why);
    return root;
  });
}

void Loader::begin(std::function<std::shared_ptr<Clip>()> build) {
  unsigned generation = generation_;
  pending_ = true;
  std::weak_ptr<DisplayObject> self = weak_from_this();
  scope().post([self, generation, build] {
    auto me = std::static_pointer_cast<Loader>(self.lock());
    if (!me || me->generation_ != generation) return;
    me->pending_ = false;
    auto root = build();
    if (root) me->finish(std::move(root));
  });
}

void Loader::finish(std::shared_ptr<Clip> root) {
  unsigned generation = generation_;
  root->setOwnScope(std::make_shared<Scope>());
  addChild(root);
  // Set before start(), so a first frame script that calls load() or unload() has this root
  // removed too.
  content_ = root;
  root->start();
  if (generation_ != generation) return;  // the module's first frame started another load here
  Event done(events::Complete);
  done.target = this;
  done.currentTarget = this;
  invokeListeners(done);
}

}  // namespace lumora
