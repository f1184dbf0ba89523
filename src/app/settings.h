#pragma once
// The front ends' settings: flags, an optional config file, and defaults that
// point at the local content server that scripts/run starts.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/net_settings.h"
#include "platform/runtime.h"

namespace lumora {

inline constexpr const char* DefaultContentServer = "https://127.0.0.1:8443";
inline constexpr const char* DefaultProbeAddress = "http://127.0.0.1:8080/probe";

struct AppSettings {
  bool headless = false;
  std::string script;  // "-" for standard input
  std::string dataDir;
  std::string userDir = "/storage/emulated/0";
  int fps = 24;
  std::uint64_t seed = 0;
  bool seedGiven = false;
  std::string contentServer = DefaultContentServer;
  std::string probe = DefaultProbeAddress;
  std::string caFile;
  std::string manifest;
  std::string fontDir = "/usr/share/fonts/truetype/dejavu";
  // The network's bounds, in whole seconds: a school on a slow link may need longer.
  long connectTimeoutS = DefaultConnectTimeoutMs / 1000;
  long transferTimeoutS = DefaultTransferTimeoutMs / 1000;
  long probeTimeoutS = DefaultProbeTimeoutMs / 1000;
  bool fullscreen = false;
  bool logInput = false;
};

// True for an "https://..." address; the content server is never reached by
// anything else (the reachability probe may be plain HTTP).
bool isHttpsAddress(const std::string& address);

// Parses the command line and the config file it names. On --help, a bad
// flag or a content server that is not https://, prints and returns the exit
// status to end with.
std::optional<int> parseSettings(int argc, char** argv, AppSettings& out);

// The runtime configuration these settings give; exePath finds the digest
// manifest installed beside the program when --manifest is not given.
RuntimeConfig runtimeConfig(const AppSettings& s, const std::string& exePath);

}  // namespace lumora
