/*
 * Reads a script line by line and turns each command into calls on the runtime. A line is trimmed,
 * its first word picks the command and the remainder is that command's argument. A refused command
 * prints its reason with the script name and line number and returns false, which ends the run
 * with status 2. Dumps go to one stream and complaints to the other.
 */
#include "app/script_runner.h"

#include <cmath>
#include <sstream>

#include "app/object_path.h"
#include "app/tree_dump.h"
#include "common/mark_store.h"

namespace lumora {
namespace {

// The whole string must be a finite number: for "12x" stod uses 2 of 3 characters, so it is
// refused, as are "inf" and "nan". An empty or out-of-range string makes stod throw, which also
// gives false.
bool parseNumber(const std::string& s, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

std::string trim(const std::string& s) {
  // Trimming "\r" lets scripts with Windows line ends run too.
  auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

int ScriptRunner::run(std::istream& script, const std::string& scriptName) {
  scriptName_ = scriptName;
  std::string line;
  while (std::getline(script, line)) {
    // Blank and comment lines count as well, so the number in a message matches the script's text.
    ++lineNo_;
    if (!runLine(trim(line))) return 2;
    // Flushed after each line, so a program reading the output sees one command's result before
    // the next command runs.
    out_.flush();
    if (rt_.lifecycle().exitRequested()) break;
  }
  return 0;
}

bool ScriptRunner::fail(const std::string& why) {
  err_ << scriptName_ << ":" << lineNo_ << ": " << why << "\n";
  return false;
}

bool ScriptRunner::runLine(const std::string& line) {
  if (line.empty() || line[0] == '#') return true;
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  std::string rest;
  std::getline(in, rest);
  rest = trim(rest);

  if (cmd == "frames" || cmd == "seconds") {
    double n = 0;
    if (!parseNumber(rest, n) || n < 0 || n > 1e7) return fail("'" + cmd + "' needs a number, got '" + rest + "'");
    // A fraction of a frame is cut off, while seconds round to the nearest frame: "frames 2.9"
    // runs 2, and "seconds 0.1" at 24 fps is 2.4 and also runs 2.
    int frames = cmd == "frames" ? static_cast<int>(n) : static_cast<int>(std::llround(n * rt_.fps()));
    rt_.runFrames(frames);
    return true;
  }
  if (cmd == "touch") {
    if (rest.empty()) return fail("'touch' needs a path");
    auto obj = findObjectPath(*rt_.stage(), rest);
    if (!obj) return fail("no visible object at path '" + rest + "'");
    auto b = obj->globalBounds();
    if (!b) return fail("object at '" + rest + "' draws nothing to touch");
    // Touches the middle of the bounds: x 100 with width 50 touches at 125.
    rt_.touch(b->x + b->w / 2, b->y + b->h / 2);
    return true;
  }
  if (cmd == "tap") {
    std::istringstream xy(rest);
    std::string xs, ys, extra;
    // A third word lands in extra and is refused; a missing coordinate stays empty, which
    // parseNumber refuses.
    xy >> xs >> ys >> extra;
    double x = 0, y = 0;
    if (!parseNumber(xs, x) || !parseNumber(ys, y) || !extra.empty()) return fail("'tap' needs X Y");
    rt_.touch(x, y);
    return true;
  }
  if (cmd == "key") {
    if (rest != "back") return fail("unknown key '" + rest + "' (only 'back')");
    rt_.keyBack();
    return true;
  }
  if (cmd == "activate" || cmd == "deactivate") {
    if (!rest.empty()) return fail("'" + cmd + "' takes nothing");
    cmd == "activate" ? rt_.activate() : rt_.deactivate();
    return true;
  }
  if (cmd == "settle") {
    if (!rest.empty()) return fail("'settle' takes nothing");
    // Giving up is reported but does not end the run or change its status.
    if (!rt_.settle()) err_ << scriptName_ << ":" << lineNo_ << ": settle gave up waiting\n";
    return true;
  }
  if (cmd == "dump") {
    std::shared_ptr<DisplayObject> obj = rt_.stage();
    if (!rest.empty()) {
      obj = findObjectPath(*rt_.stage(), rest);
      if (!obj) return fail("no visible object at path '" + rest + "'");
    }
    out_ << dumpTree(*obj).dump() << "\n";
    return true;
  }
  if (cmd == "store") {
    if (!rest.empty()) return fail("'store' takes nothing");
    out_ << dumpStore(*openMarkStore()).dump() << "\n";
    return true;
  }
  if (cmd == "snapshot") {
    if (rest.empty()) return fail("'snapshot' needs a file name");
    if (!snapshot_) return fail("snapshots are not available in this build");
    std::string error;
    if (!snapshot_(*rt_.stage(), rest, error)) return fail("snapshot failed: " + error);
    return true;
  }
  return fail("unknown command '" + cmd + "'");
}

}  // namespace lumora
