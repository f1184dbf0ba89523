/*
 * Locates the packed sample content under LUMORA_SHARE_DIR, and reads or copies files using the
 * one folder layout that servedFile spells out.
 */
#include "served_content.h"

#include <stdexcept>

namespace lumora::testing {

std::filesystem::path sampleServerTree() { return std::filesystem::path(LUMORA_SHARE_DIR) / "server"; }

std::filesystem::path sampleManifest() { return std::filesystem::path(LUMORA_SHARE_DIR) / "digests.json"; }

std::filesystem::path servedFile(const std::filesystem::path& tree, const SubjectTerm& term, const ContentFile& file) {
  return tree / "Lumora" / term.serverFolder / file.fileName();
}

Bytes servedBytes(const std::filesystem::path& tree, const SubjectTerm& term, const ContentFile& file) {
  // A file that cannot be read and an empty file look the same to the caller.
  return readFileWhole(servedFile(tree, term, file), 64u << 20).value_or(Bytes{});
}

void copyPoolTree(const SubjectTerm& term, const std::filesystem::path& root) {
  const auto from = sampleServerTree() / "Lumora" / term.serverFolder;
  const auto to = root / "Lumora" / term.serverFolder;
  std::filesystem::create_directories(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // copy() itself throws when the source folder is absent; this catches a folder that exists
  // without its files, taking Q1 as the sign.
  if (!std::filesystem::exists(to / "Q1.lcm")) throw std::runtime_error("the sample pack is missing at " + from.string());
}

}  // namespace lumora::testing
