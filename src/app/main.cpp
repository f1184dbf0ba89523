// lumora: the window app, or with --headless the scripted runner on a virtual clock.
#include <fstream>
#include <iostream>

#include "app/app_modules.h"
#include "app/render/snapshot.h"
#include "app/script_runner.h"
#include "app/settings.h"
#include "app/start_app.h"
#include "app/window/window_app.h"

namespace {

// Runs a script from a file, or from standard input when its name is "-". Returns 2 when the
// script cannot be read or the entry module does not start, otherwise the runner's result.
int runHeadless(lumora::Runtime& rt, const lumora::AppSettings& settings) {
  rt.setTraceSink([](const std::string& line) { std::cout << line << "\n"; });
  std::ifstream file;
  std::istream* script = &std::cin;
  if (settings.script != "-") {
    // Opened before the entry module starts, so a bad path fails without running any of the app.
    file.open(settings.script);
    if (!file) {
      std::cerr << "lumora: cannot read script " << settings.script << "\n";
      return 2;
    }
    script = &file;
  }
  if (!lumora::startEntryModule(rt, lumora::EntryModulePath)) {
    std::cerr << "lumora: the app package has no entry module\n";
    return 2;
  }
  lumora::ScriptRunner runner(rt, std::cout, std::cerr);
  runner.setSnapshotWriter(lumora::writeSnapshot);
  return runner.run(*script, settings.script == "-" ? "<stdin>" : settings.script);
}

int runWindow(lumora::Runtime& rt, const lumora::AppSettings& settings) {
  // Set before the start so that lines traced during it are printed; endl flushes each one, so the
  // trace can be followed while the window is open.
  rt.setTraceSink([](const std::string& line) { std::cout << line << std::endl; });
  if (!lumora::startEntryModule(rt, lumora::EntryModulePath)) {
    std::cerr << "lumora: the app package has no entry module\n";
    return 2;
  }
  lumora::WindowOptions opts;
  opts.fontDir = settings.fontDir;
  opts.fullscreen = settings.fullscreen;
  opts.logInput = settings.logInput;
  return lumora::runWindowApp(rt, opts);
}

}  // namespace

int main(int argc, char** argv) {
  lumora::AppSettings settings;
  // A returned status ends the program here with that exit code, before a runtime exists.
  if (auto status = lumora::parseSettings(argc, argv, settings)) return *status;
  lumora::Runtime rt(lumora::runtimeConfig(settings, argv[0]));
  // Must come before either run function, as both start the entry module by its path.
  lumora::registerAppModules(rt.modules());
  return settings.headless ? runHeadless(rt, settings) : runWindow(rt, settings);
}
