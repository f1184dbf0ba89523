/*
 * Cuts the app's stdout into segments: each JSON object line ends one and starts the next, so
 * lines[c] holds the debug text printed before json[c].
 */
#include "app_output.h"

#include <sstream>

namespace lumora::e2e {

const Json& AppOutput::at(Checkpoint c) const {
  // Static because a reference is returned; a checkpoint the app never reached reads as null JSON.
  static const Json none;
  return c < json.size() ? json[c] : none;
}

const std::vector<std::string>& AppOutput::linesBefore(Checkpoint c) const {
  static const std::vector<std::string> none;
  return c < lines.size() ? lines[c] : none;
}

std::vector<std::string> AppOutput::allLines() const {
  std::vector<std::string> all;
  for (const auto& segment : lines) all.insert(all.end(), segment.begin(), segment.end());
  return all;
}

AppOutput parseAppOutput(const std::string& stdoutText) {
  AppOutput out;
  std::istringstream in(stdoutText);
  std::string line;
  while (std::getline(in, line)) {
    // Debug lines are plain text; dump and store lines are JSON objects.
    if (!line.empty() && line.front() == '{') {
      // With false, bad JSON is reported as discarded instead of thrown, and the line is kept as
      // debug text.
      Json parsed = Json::parse(line, nullptr, false);
      if (!parsed.is_discarded()) {
        out.json.push_back(std::move(parsed));
        out.lines.emplace_back();
        continue;
      }
    }
    out.lines.back().push_back(line);
  }
  return out;
}

}  // namespace lumora::e2e
