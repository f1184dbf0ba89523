#pragma once
// The sample content that the build packs (its server tree and its digest
// manifest), and copies of a pool's part of the tree for servers that serve
// something else.
#include <filesystem>
#include <string>

#include "common/content_files.h"
#include "common/subject_term.h"
#include "platform/atomic_file.h"

namespace lumora::testing {

// The build's share/lumora/server: <tree>/Lumora/<server folder>/<file>.
std::filesystem::path sampleServerTree();
// The build's share/lumora/digests.json, which matches that tree.
std::filesystem::path sampleManifest();

// Where a tree holds a file.
std::filesystem::path servedFile(const std::filesystem::path& tree, const SubjectTerm& term, const ContentFile& file);
// The bytes a tree holds for a file (empty when it holds none).
Bytes servedBytes(const std::filesystem::path& tree, const SubjectTerm& term, const ContentFile& file);
// Copies the sample tree's folder of one pool into a new tree at root.
void copyPoolTree(const SubjectTerm& term, const std::filesystem::path& root);

}  // namespace lumora::testing
