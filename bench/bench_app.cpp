/*
 * Sets up in an order the parts rely on: pool content goes into the folder first, then the
 * configuration is completed, and the runtime made from it is handed to the driver.
 */
#include "bench_app.h"

#include "platform/net/net_settings.h"

namespace lumora::bench {

BenchApp::BenchApp(const BenchAppOptions& options) {
  for (const auto* term : options.installed) drive::installContent(dir_.path(), *term);
  RuntimeConfig config = testing::configIn(dir_.path());
  config.seed = 7;
  drive::applyAppSettings(config, options.probe.empty() ? refusing_.url() : options.probe);
  if (!options.contentServer.empty()) config.settings[settings::ContentServerBase] = options.contentServer;
  if (!options.caFile.empty()) config.settings[settings::CaFile] = options.caFile;
  rt_ = std::make_unique<Runtime>(config);
  // Set before the driver starts, so messages from its start-up count too.
  rt_->setDiagSink([this](const std::string&) { ++diags_; });
  app_ = std::make_unique<drive::AppDriver>(*rt_);
}

const SubjectTerm& largestPool() { return *findSubjectTerm("Scienc_02"); }

}  // namespace lumora::bench
