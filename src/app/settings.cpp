/*
 * Gathers settings from the environment, the command line and a config file, then turns them into
 * the runtime's configuration. Parsing fills the settings struct and afterwards checks what the
 * option parser was not told to check; a returned number is the status to exit with, and no value
 * means the program goes on. The configuration is built from the parsed struct, and that step
 * picks the random seed, searches for the digest manifest and turns seconds into milliseconds.
 */
#include "app/settings.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <random>

#include "common/content_files.h"

namespace lumora {
namespace {

// XDG_DATA_HOME comes before HOME, and an empty variable counts as unset. With neither, the folder
// is relative to the working directory.
std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/lumora";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/lumora";
  return "lumora-data";
}

// Content is looked for only under the two storage roots, so downloads
// written under any other user directory are never found.
bool isStorageRoot(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // This compares text, not files: a symbolic link to a root, or a path to it containing "..",
  // does not match.
  return dir == FirstStorageRoot || dir == SecondStorageRoot;
}

// Takes the first manifest that exists, or returns "" when none does. For a program at
// /opt/app/bin/lumora it tries /opt/app/bin, then /opt/app/share/lumora, then /opt/share/lumora,
// and last the system folder.
std::string findManifest(const std::string& exePath) {
  namespace fs = std::filesystem;
  // With an error_code, a folder that cannot be read counts as having no manifest instead of
  // throwing.
  std::error_code ec;
  // Resolving links first means a program started through a symbolic link is searched for beside
  // its real file.
  fs::path exe = fs::weakly_canonical(exePath, ec);
  fs::path dir = exe.parent_path();
  for (const fs::path& p : {dir / "digests.json", dir / ".." / "share" / "lumora" / "digests.json",
                            dir / ".." / ".." / "share" / "lumora" / "digests.json",
                            fs::path("/usr/share/lumora/digests.json")})
    if (fs::exists(p, ec)) return fs::weakly_canonical(p, ec).string();
  return "";
}

}  // namespace

bool isHttpsAddress(const std::string& address) {
  constexpr std::string_view scheme = "https://";
  if (address.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
  return true;
}

std::optional<int> parseSettings(int argc, char** argv, AppSettings& s) {
  CLI::App app{"Lumora: exam practice for Mathematics, Science and Social Studies.\n"
               "Without --headless it opens the app's window."};
  app.set_config("--config", "", "Read settings from this file (lines such as data-dir = \"/path\")");
  app.add_flag("--headless", s.headless, "Run without a window, on a virtual clock, driven by --script");
  app.add_option("--script", s.script, "Headless script file, or - for standard input");
  // Set before the option is added, because capture_default_str copies the value held at that
  // moment into the help text.
  s.dataDir = defaultDataDir();
  app.add_option("--data-dir", s.dataDir, "Where the app keeps everything (device files, answer store)")
      ->capture_default_str();
  app.add_option("--user-dir", s.userDir,
                 std::string("The device's user directory, where downloads are written at "
                             "Kova/Lumora/<device folder>/<file>; they are found only when it is ") +
                     FirstStorageRoot + " or " + SecondStorageRoot + " (device paths lie under <data-dir>/device/)")
      ->capture_default_str();
  app.add_option("--fps", s.fps, "Frames per second")->check(CLI::Range(1, 240))->capture_default_str();
  app.add_option("--seed", s.seed, "Seed of the random source (the question draw)");
  app.add_option("--content-server", s.contentServer, "Base address of the content server")
      ->capture_default_str();
  app.add_option("--probe", s.probe, "Address the reachability probe requests")->capture_default_str();
  app.add_option("--ca-file", s.caFile, "Extra CA certificate file trusted for the content server");
  app.add_option("--manifest", s.manifest, "Digest manifest of the content files (default: installed beside the app)");
  app.add_option("--font-dir", s.fontDir, "Folder with the DejaVu fonts")->capture_default_str();
  // The upper bound is one day. In milliseconds that is 86,400,000, which still fits a 32-bit long
  // when runtimeConfig multiplies by 1000.
  const auto seconds = CLI::Range(1L, 86400L);
  app.add_option("--connect-timeout", s.connectTimeoutS, "Seconds the TCP and TLS set-up of one connection may take")
      ->check(seconds)
      ->capture_default_str();
  app.add_option("--transfer-timeout", s.transferTimeoutS,
                 "Seconds one content download may take in all, its wait for a connection included")
      ->check(seconds)
      ->capture_default_str();
  app.add_option("--probe-timeout", s.probeTimeoutS, "Seconds the reachability probe may take")
      ->check(seconds)
      ->capture_default_str();
  app.add_flag("--fullscreen", s.fullscreen, "Open the window full screen");
  app.add_flag("--log-input", s.logInput, "Write a diagnostic line for each touch in the window");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help arrives here as an exception too; exit prints the help or the error and gives the
    // matching status.
    return app.exit(e);
  }
  // Counting the option tells a given "--seed 0" from the default 0.
  s.seedGiven = app.count("--seed") > 0;
  // Checked after parsing, so an address from the config file meets the same rule as one from the
  // command line.
  if (!isHttpsAddress(s.contentServer)) {
    std::cerr << "lumora: --content-server must be an https:// address, not \"" << s.contentServer
              << "\": content is fetched only over HTTPS with its certificate checked\n";
    return 2;
  }
  if (s.headless && s.script.empty()) {
    std::cerr << "lumora: --headless needs --script FILE (or - for standard input)\n";
    return 2;
  }
  // This is a warning and not an error: the run goes on with the directory as given.
  if (!isStorageRoot(s.userDir))
    std::cerr << "lumora: --user-dir \"" << s.userDir << "\" is neither " << FirstStorageRoot << " nor "
              << SecondStorageRoot << ": downloads are written there but content is looked for only under those two\n";
  return std::nullopt;
}

RuntimeConfig runtimeConfig(const AppSettings& s, const std::string& exePath) {
  RuntimeConfig c;
  c.dataDir = s.dataDir;
  c.userDirectory = s.userDir;
  c.fps = s.fps;
  // A given seed is passed on unchanged, so it can be repeated; otherwise each call draws a new
  // one.
  c.seed = s.seedGiven ? s.seed : std::random_device{}();
  c.realClock = !s.headless;
  c.settings["ContentServerBase"] = s.contentServer;
  c.settings["ProbeAddress"] = s.probe;
  // Without a file the key is left out altogether, not set to an empty string.
  if (!s.caFile.empty()) c.settings["CaFile"] = s.caFile;
  c.settings["ManifestFile"] = s.manifest.empty() ? findManifest(exePath) : s.manifest;
  c.settings["FontDir"] = s.fontDir;
  // The settings map holds text, so 10 seconds is stored as "10000".
  c.settings[settings::ConnectTimeoutMs] = std::to_string(s.connectTimeoutS * 1000);
  c.settings[settings::TransferTimeoutMs] = std::to_string(s.transferTimeoutS * 1000);
  c.settings[settings::ProbeTimeoutMs] = std::to_string(s.probeTimeoutS * 1000);
  return c;
}

}  // namespace lumora
