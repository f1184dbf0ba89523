// lumora-serve: serves a content tree over HTTPS on loopback, with a
// plain-HTTP port for the reachability probe, until SIGINT, SIGTERM or
// SIGHUP. nginx does the serving, as our child: it ends when we do, however
// we end.
#include <pthread.h>
#include <signal.h>

#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "lumora-serve/content_server.h"

namespace {

// Signals are taken by sigtimedwait on the main thread, which also starts
// nginx: it is told to stop when the thread that started it ends.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);  // the terminal went: stop as for Ctrl-C
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  lumora::serve::ServeOptions o;
  std::string root, cert, key, caOut;
  CLI::App app{"Serves DIR/Lumora/<server folder>/<file> over HTTPS on loopback, and answers the "
               "reachability probe over plain HTTP."};
  app.add_option("--root", root, "The server tree (DIR/Lumora/<server folder>/<file>.lcm)")
      ->required()
      ->check(CLI::ExistingDirectory)
      ->type_name("DIR");
  app.add_option("--bind", o.bind, "Address to listen on")->capture_default_str();
  app.add_option("--https-port", o.httpsPort, "HTTPS port for the content (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--probe-port", o.probePort, "Plain-HTTP port answering every GET with 204 (0: any free port)")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  auto* certOpt = app.add_option("--cert", cert, "PEM certificate chain to serve with, instead of one made at start")
                      ->check(CLI::ExistingFile)
                      ->type_name("FILE");
  auto* keyOpt =
      app.add_option("--key", key, "PEM private key of --cert (not encrypted)")->check(CLI::ExistingFile)->type_name("FILE");
  certOpt->needs(keyOpt);
  keyOpt->needs(certOpt);
  app.add_option("--ca-out", caOut, "Write the CA certificate made at start here once listening (the app's --ca-file)")
      ->excludes(certOpt)
      ->type_name("FILE");
  app.footer(
      "Files: nginx's configuration, the server's key, its pid file and logs are kept in a private folder made in "
      "the temporary folder, and removed at the end. The temporary folder is the first of TMPDIR, TMP, TEMP and "
      "TEMPDIR that is set, or /tmp; one that names no folder, or whose path nginx's configuration cannot hold, "
      "is not used (lumora-serve says so, and uses /tmp).\n\n"
      "Started by root: the temporary folder, and every folder above it, must be root's and writable by no one "
      "else (by its mode or an access-control list) unless sticky, as /tmp is; another is refused at start. "
      "nginx's workers run as the account lumora-serve. --root, --cert, --key and --ca-out may not lead through "
      "another user's link.\n");
  CLI11_PARSE(app, argc, argv);
  o.root = root;
  o.certFile = cert;
  o.keyFile = key;
  o.caOut = caOut;

  sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  o.say = [](const std::string& line) { std::cerr << "lumora-serve: " << line << std::endl; };
  lumora::serve::ContentServer server(o);
  try {
    server.start();
  } catch (const std::exception& e) {
    std::cerr << "lumora-serve: " << e.what() << "\n";
    return 1;
  }
  std::cout << server.readyLine() << std::endl;

  const timespec pollEvery{0, 200'000'000};  // 200 ms
  while (true) {
    int sig = sigtimedwait(&signals, nullptr, &pollEvery);
    if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) break;
    if (server.failed()) {
      std::cerr << "lumora-serve: nginx stopped: " << server.failure() << "\n";
      server.stop();
      return 1;
    }
  }
  server.stop();
  return 0;
}
