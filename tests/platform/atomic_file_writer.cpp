// A second writer for the atomic-file tests, run as its own process (in a pid
// namespace of its own where the machine allows it).
//
//   atomic_file_writer <target> <writes> <stop file> <text>
//
// Replaces target with text at least <writes> times and until the stop file
// exists. Prints "started" after its first write and "<writes> <failed>" at
// the end; the first failure goes to stderr.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <target> <writes> <stop file> <text>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path target = argv[1];
  const long writes = std::strtol(argv[2], nullptr, 10);
  const std::string stopFile = argv[3];
  const std::string text = argv[4];
  const lumora::Bytes bytes(text.begin(), text.end());
  long done = 0;
  long failed = 0;
  while (done < writes || ::access(stopFile.c_str(), F_OK) != 0) {
    std::string error = lumora::writeFileAtomic(target, bytes);
    if (!error.empty() && failed++ == 0) std::fprintf(stderr, "%s\n", error.c_str());
    if (++done == 1) {
      std::printf("started\n");
      std::fflush(stdout);
    }
  }
  std::printf("%ld %ld\n", done, failed);
  return failed == 0 ? 0 : 1;
}
