#pragma once
// What one headless run of the app printed: its exit status, its diagnostics,
// the JSON line of every checkpoint of its script and the debug lines between.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_script.h"

namespace lumora::e2e {

using Json = nlohmann::json;

struct AppOutput {
  int status = -1;
  std::string err;  // diagnostics and script errors
  std::vector<Json> json;  // json[c]: what checkpoint c printed
  // lines[c]: the debug lines written after checkpoint c - 1 and before c;
  // lines[json.size()]: those written after the last checkpoint.
  std::vector<std::vector<std::string>> lines{{}};

  bool reached(Checkpoint c) const { return c < json.size(); }
  // The JSON of a checkpoint; null JSON when the run never got there.
  const Json& at(Checkpoint c) const;
  const std::vector<std::string>& linesBefore(Checkpoint c) const;
  const std::vector<std::string>& linesAfterLastCheckpoint() const { return lines.back(); }
  // Every debug line in order.
  std::vector<std::string> allLines() const;
};

// Splits the app's standard output into checkpoints and debug lines.
AppOutput parseAppOutput(const std::string& stdoutText);

}  // namespace lumora::e2e
