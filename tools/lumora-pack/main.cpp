// lumora-pack: builds the content modules of the question banks, the server
// and device trees, and the digest manifest shipped with the app.
#include <iostream>

#include <CLI/CLI.hpp>

#include "lumora-pack/pack_run.h"

int main(int argc, char** argv) {
  lumora::pack::PackOptions o;
  std::string serverTree, deviceTree, manifest;
  CLI::App app{"Checks the question banks against the page tables and builds their content modules."};
  app.add_option("banks", o.bankDir, "Folder of the question banks (default: content)");
  app.add_option("--server-tree", serverTree, "Write DIR/Lumora/<server folder>/<file>.lcm")->type_name("DIR");
  app.add_option("--device-tree", deviceTree, "Write DIR/Kova/Lumora/<device folder>/<file>.lcm")->type_name("DIR");
  app.add_option("--manifest", manifest, "Write the digest manifest of every file built")->type_name("FILE");
  app.add_option("--pool", o.pools, "Only this pool (server folder, e.g. Math_01); repeatable")->type_name("POOL");
  CLI11_PARSE(app, argc, argv);
  if (!serverTree.empty()) o.serverTree = serverTree;
  if (!deviceTree.empty()) o.deviceTree = deviceTree;
  if (!manifest.empty()) o.manifest = manifest;
  return lumora::pack::runPack(o, std::cout, std::cerr);
}
