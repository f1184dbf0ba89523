#pragma once
// Runs the app on the virtual clock, driven by a script of plain lines:
//   frames N · seconds S · touch PATH · tap X Y · key back · activate ·
//   deactivate · settle · dump [PATH] · store · snapshot FILE.png · # comment
// An unknown line, or a PATH that finds nothing, ends the run with status 2.
#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "platform/runtime.h"

namespace lumora {

class ScriptRunner {
 public:
  using SnapshotWriter = std::function<bool(Stage&, const std::string& file, std::string& error)>;

  ScriptRunner(Runtime& rt, std::ostream& out, std::ostream& err) : rt_(rt), out_(out), err_(err) {}
  void setSnapshotWriter(SnapshotWriter w) { snapshot_ = std::move(w); }

  // Returns the exit status: 0 when the script ran to its end (or the app
  // exited), 2 on a bad line.
  int run(std::istream& script, const std::string& scriptName);

 private:
  // Runs one line; returns false (after printing why) when the run must stop.
  bool runLine(const std::string& line);
  bool fail(const std::string& why);

  Runtime& rt_;
  std::ostream& out_;
  std::ostream& err_;
  SnapshotWriter snapshot_;
  std::string scriptName_;
  int lineNo_ = 0;
};

}  // namespace lumora
