// lumora: the window app, or with --headless the scripted runner on a virtual clock.
#include <fstream>
#include <iostream>

#include "app/app_modules.h"
#include "app/script_runner.h"
#include "app/settings.h"
#include "app/start_app.h"

int main(int argc, char** argv) {
  lumora::AppSettings settings;
  if (auto status = lumora::parseSettings(argc, argv, settings)) return *status;
  lumora::Runtime rt(lumora::runtimeConfig(settings, argv[0]));
  lumora::registerAppModules(rt.modules());

  if (!settings.headless) {
    std::cerr << "lumora: this build has no window; use --headless --script FILE\n";
    return 2;
  }
  rt.setTraceSink([](const std::string& line) { std::cout << line << "\n"; });
  std::ifstream file;
  std::istream* script = &std::cin;
  if (settings.script != "-") {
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
  return runner.run(*script, settings.script == "-" ? "<stdin>" : settings.script);
}
