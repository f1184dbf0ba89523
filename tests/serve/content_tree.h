#pragma once
// A small server tree for the content-server tests, with bytes that differ
// from file to file, files and folders, and a free loopback port.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace lumora::serve_test {

struct TreeFile {
  std::string urlPath;  // "/Lumora/Math_01/q01.lcm", also its place under the root
  std::string bytes;
};

// n bytes, the same for the same seed.
std::string sampleBytes(std::size_t n, unsigned seed);

// Files of the sizes that matter to a server: empty, one byte, around the
// server's read chunk, and a few megabytes, in two server folders.
std::vector<TreeFile> sampleFiles();

// Writes the files under root, creating folders.
void writeTree(const std::filesystem::path& root, const std::vector<TreeFile>& files);

void writeText(const std::filesystem::path& file, const std::string& text);
std::string readText(const std::filesystem::path& file);  // empty when missing
// "d1/d2/.../dn": a path n folders deep.
std::string nestedFolders(int n);
// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// A port on 127.0.0.1 that nothing listened on a moment ago.
int freeLoopbackPort();

}  // namespace lumora::serve_test
