#pragma once
// App lifecycle requests that the front end carries out: keep the screen
// awake, exit, and the storage-permission request made through a file handle.
#include <string>

#include "platform/event.h"

namespace lumora {

class Lifecycle {
 public:
  void keepAwake() { ++keepAwakeRequests_; }
  void exit() { exitRequested_ = true; }
  bool exitRequested() const { return exitRequested_; }
  int keepAwakeRequests() const { return keepAwakeRequests_; }
  int permissionRequests() const { return permissionRequests_; }
  void countPermissionRequest() { ++permissionRequests_; }

 private:
  bool exitRequested_ = false;
  int keepAwakeRequests_ = 0;
  int permissionRequests_ = 0;
};

// A handle on a file of the app's storage folder. The file is not touched:
// the handle only carries the permission request, answered by a status event
// on a later tick.
class FileHandle : public EventDispatcher {
 public:
  explicit FileHandle(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string& fileName() const { return fileName_; }
  void requestPermission();

 private:
  std::string fileName_;
};

}  // namespace lumora
