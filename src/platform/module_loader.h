#pragma once
// Loading modules: from the app package by path (a registry of factories) or
// from content bytes. A load is reported complete on a later tick, after the
// module's first frame script ran. A new load gives up the module shown or
// loading; a path with no module never completes.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/atomic_file.h"
#include "platform/clip.h"

namespace lumora {

using ModuleFactory = std::function<std::shared_ptr<Clip>()>;
// Builds a module from content bytes; on refusal returns null and says why.
using BytesModuleFactory = std::function<std::shared_ptr<Clip>(const Bytes&, std::string& whyRefused)>;

class ModuleRegistry {
 public:
  void add(const std::string& path, ModuleFactory factory) { factories_[path] = std::move(factory); }
  const ModuleFactory* find(const std::string& path) const;
  bool has(const std::string& path) const { return find(path) != nullptr; }
  void setBytesFactory(BytesModuleFactory f) { bytesFactory_ = std::move(f); }
  const BytesModuleFactory& bytesFactory() const { return bytesFactory_; }
  std::size_t size() const { return factories_.size(); }

 private:
  std::map<std::string, ModuleFactory> factories_;
  BytesModuleFactory bytesFactory_;
};

class Loader : public Container {
 public:
  const char* kind() const override { return "loader"; }

  void load(const std::string& path);
  void loadBytes(Bytes bytes);
  // Gives up the module shown (ending everything it started) or loading.
  void unload();

  std::shared_ptr<Clip> content() const { return content_.lock(); }
  bool loading() const { return pending_; }

 private:
  void begin(std::function<std::shared_ptr<Clip>()> build);
  void finish(std::shared_ptr<Clip> root);

  std::weak_ptr<Clip> content_;
  unsigned generation_ = 0;
  bool pending_ = false;
};

}  // namespace lumora
