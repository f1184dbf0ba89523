/*
 * Gives a test its own runtime on a throwaway folder and collects what it traces. Member order
 * makes the folder before the runtime starts and removes it after the runtime is gone.
 */
#include "test_support.h"

#include <random>
#include <stdexcept>

#include "app/object_path.h"

namespace lumora::testing {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int i = 0; i < 100; ++i) {
    auto p = base / ("lumora-test-" + std::to_string(rd()));
    // False means the name is already taken, so another random one is tried; other failures throw.
    if (std::filesystem::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestRuntime::TestRuntime(RuntimeConfig config) {
  // Replaces any dataDir the caller set.
  config.dataDir = dir_.path();
  rt_ = std::make_unique<Runtime>(config);
  rt_->setTraceSink([this](const std::string& l) { lines.push_back(l); });
  rt_->setDiagSink([this](const std::string& l) { diags.push_back(l); });
}

std::vector<std::string> TestRuntime::takeLines() {
  auto out = std::move(lines);
  // A moved-from vector has no promised content, so it is emptied explicitly.
  lines.clear();
  return out;
}

DisplayObject* touchCentre(Runtime& rt, const DisplayObject& obj) {
  auto b = obj.globalBounds();
  if (!b) return nullptr;
  return rt.touch(b->x + b->w / 2, b->y + b->h / 2);
}

std::shared_ptr<DisplayObject> findPath(const Container& from, const std::string& path) {
  return findObjectPath(from, path);
}

}  // namespace lumora::testing
