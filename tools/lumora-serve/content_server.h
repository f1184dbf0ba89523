#pragma once
// The local content server: Debian's nginx, run as a child of this process,
// serving the files of a content tree over HTTPS (HTTP/2 and HTTP/1.1), and
// answering every GET on a plain-HTTP port with 204 for the app's
// reachability probe. Both ports listen on loopback unless told otherwise.
//
// Only GET and HEAD of regular files at Lumora/<folder>/<file> are answered,
// with no name that begins with a dot. A request with a body gets 413, other
// methods 405.
//
// The tree is held open from the start: nothing renamed or linked on its
// path afterwards changes what is served. Started by root:
// - nginx's workers run as an account of the server's own (worker_user.h),
//   and a tree they cannot read is refused at start;
// - a path given (tree, certificate, key, CA file) that leads through a link
//   another user owns is refused (checked_path.h);
// - the private folder that holds nginx's configuration and the key is made
//   only in a temporary folder no other user can change (private_folder.h).
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "lumora-serve/owned_fd.h"
#include "lumora-serve/private_folder.h"
#include "lumora-serve/worker_user.h"

namespace lumora::serve {

class NginxProcess;

struct ServeOptions {
  std::filesystem::path root;  // the served tree: root/Lumora/<server folder>/<file>
  std::string bind = "127.0.0.1";
  int httpsPort = 8443;  // 0: any free port (see ContentServer::httpsPort())
  int probePort = 8080;  // 0: any free port
  // A PEM certificate chain and its PEM key, both or neither. Neither: a fresh
  // CA and a server certificate it signs for 127.0.0.1 and localhost are made at start.
  std::filesystem::path certFile;
  std::filesystem::path keyFile;
  // Where the CA certificate made at start is written, atomically, once both
  // ports listen (the file the app trusts). Empty: not written. Not with certFile.
  std::filesystem::path caOut;
  // How long a client may take for its TLS handshake and request head, how
  // long a response may stand still while the client does not read, and how
  // long a connection may stay idle.
  std::chrono::milliseconds clientTime{10000};
  std::string nginxProgram = "/usr/sbin/nginx";  // Debian's nginx-light
  // Whom the workers run as when root starts the server (see worker_user.h).
  std::string workerAccount = WorkerAccount;
  // Told, a line at a time, what could not be removed and which temporary
  // folder setting was not used; empty: nobody is told.
  Say say;
};

class ContentServer {
 public:
  explicit ContentServer(ServeOptions options);
  ~ContentServer();  // stops
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Checks the options, makes or checks the certificate, starts nginx and
  // returns once both ports listen, then writes the CA file. Throws
  // std::runtime_error with the reason; nothing is left running or open then,
  // and no private folder is left. Called once per server (a second call
  // throws std::logic_error), from a thread that outlives it (nginx is
  // stopped when the thread that started it ends).
  void start();
  // Stops nginx (its workers with it) and removes its private folder;
  // idempotent. A forked copy of the process stops and removes nothing.
  void stop();
  // True when nginx ended without stop() being called.
  bool failed() const;
  // What nginx said when it failed, for the user.
  std::string failure() const;

  // The bound ports, once started.
  int httpsPort() const { return httpsPort_; }
  int probePort() const { return probePort_; }
  std::string baseUrl() const;   // "https://127.0.0.1:8443"
  std::string probeUrl() const;  // "http://127.0.0.1:8080/probe"
  // "lumora-serve: https://127.0.0.1:8443 (probe http://127.0.0.1:8080/probe)"
  std::string readyLine() const;
  // The CA certificate made at start (PEM); empty when a certificate was given.
  const std::string& caCertificatePem() const { return caPem_; }
  // nginx's private folder (pid file, logs) while it runs; empty otherwise.
  std::filesystem::path privateFolder() const;

 private:
  void startOnce();
  bool tryStart(bool& portTaken);
  std::string hostForUrl() const;
  std::string nginxSays() const;

  ServeOptions options_;
  std::filesystem::path root_;  // the folder held open, by its path at the start
  OwnedFd treeFd_;              // the tree, held open for nginx while the run lives
  OwnedFd caFolderFd_;          // the CA file's folder, held open from the start
  std::string caName_;          // the CA file's name in it
  WorkerUser workerUser_;
  std::unique_ptr<PrivateFolder> folder_;
  std::string caPem_;
  int owner_;  // the process that made this server
  std::unique_ptr<NginxProcess> nginx_;  // stopped before the folder is removed
  int httpsPort_ = -1;
  int probePort_ = -1;
  bool startCalled_ = false;
  bool started_ = false;
};

}  // namespace lumora::serve
