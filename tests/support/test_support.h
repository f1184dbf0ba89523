#pragma once
// Helpers shared by the test suites: a temporary data folder, a runtime that
// records debug lines, and touching an object at its centre.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_object.h"
#include "platform/runtime.h"

namespace lumora::testing {

// A runtime configuration keeping its data in dir.
inline RuntimeConfig configIn(const std::filesystem::path& dir) {
  RuntimeConfig c;
  c.dataDir = dir;
  return c;
}

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A runtime on a fresh data folder, virtual clock, 24 frames per second,
// recording debug lines and diagnostics.
class TestRuntime {
 public:
  explicit TestRuntime(RuntimeConfig config = {});
  Runtime& rt() { return *rt_; }
  Runtime* operator->() { return rt_.get(); }
  const std::filesystem::path& dataDir() const { return dir_.path(); }
  std::vector<std::string> lines;  // debug lines, in order
  std::vector<std::string> diags;
  // Takes the recorded debug lines and clears them.
  std::vector<std::string> takeLines();

 private:
  TempDir dir_;
  std::unique_ptr<Runtime> rt_;
};

// The first object of type T on the stage (with that name, when one is given),
// in display order; null when there is none.
template <class T>
std::shared_ptr<T> findOnStage(Runtime& rt, const std::string& name = "") {
  std::shared_ptr<T> found;
  forEachInTree(*rt.stage(), [&](DisplayObject& o) {
    if (!found && dynamic_cast<T*>(&o) && (name.empty() || o.name == name))
      found = std::static_pointer_cast<T>(o.shared_from_this());
  });
  return found;
}

// Touches the centre of the object's drawn bounds (so hit testing applies);
// returns the object that took the touch.
DisplayObject* touchCentre(Runtime& rt, const DisplayObject& obj);
// Finds by a "/"-joined path of names, each a descendant of the one before,
// the first visible match in display order; null when nothing matches.
std::shared_ptr<DisplayObject> findPath(const Container& from, const std::string& path);

}  // namespace lumora::testing
