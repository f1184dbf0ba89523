#pragma once
// The whole app in this process for a benchmark: a fresh data folder with the
// chosen pools' content on the device, a quiet runtime, and the driver that
// has run the shell to "Main".
#include <memory>
#include <string>
#include <vector>

#include "app_driver.h"
#include "test_support.h"

namespace lumora::bench {

struct BenchAppOptions {
  std::vector<const SubjectTerm*> installed;  // pools whose content is put on the device
  std::string probe;                          // ProbeAddress; empty: a port that refuses at once
  std::string contentServer;                  // ContentServerBase
  std::string caFile;
};

class BenchApp {
 public:
  explicit BenchApp(const BenchAppOptions& options);
  Runtime& rt() { return *rt_; }
  drive::AppDriver& app() { return *app_; }
  const std::filesystem::path& dataDir() const { return dir_.path(); }
  int diagnostics() const { return diags_; }

 private:
  drive::RefusingPort refusing_;
  testing::TempDir dir_;
  std::unique_ptr<Runtime> rt_;
  std::unique_ptr<drive::AppDriver> app_;
  int diags_ = 0;
};

// The largest pool: Science, term 2 (60 questions, 78 content files).
const SubjectTerm& largestPool();

}  // namespace lumora::bench
