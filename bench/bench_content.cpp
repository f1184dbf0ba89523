/*
 * Copies a pool's sample files from the build's share directory into a data folder and makes the
 * configuration that points the runtime at the digest manifest.
 */
#include "bench_content.h"

#include <stdexcept>

#include "common/content_files.h"

namespace lumora::bench {

std::filesystem::path shareDir() { return LUMORA_SHARE_DIR; }

std::vector<std::filesystem::path> installPool(const std::filesystem::path& dataDir, const SubjectTerm& term) {
  std::vector<std::filesystem::path> written;
  for (const auto& f : contentFileList(term)) {
    auto from = shareDir() / "server" / "Lumora" / term.serverFolder / f.fileName();
    // substr(1) drops the leading slash, since appending an absolute path with / would throw away
    // dataDir and "device".
    auto to = dataDir / "device" / std::string(contentPath(FirstStorageRoot, term, f)).substr(1);
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    written.push_back(to);
  }
  return written;
}

RuntimeConfig benchConfig(const std::filesystem::path& dataDir) {
  RuntimeConfig c = testing::configIn(dataDir);
  c.settings["ManifestFile"] = (shareDir() / "digests.json").string();
  c.settings["ProbeAddress"] = "http://127.0.0.1:9/";
  return c;
}

}  // namespace lumora::bench
