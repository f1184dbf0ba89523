#pragma once
// Running a built program with its standard output and error captured.
#include <filesystem>
#include <string>
#include <vector>

namespace lumora::e2e {

struct ProcessResult {
  int status = -1;  // the exit status; 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments in argv, standard input empty, and its two
// output streams written to files in workDir; waits for it to end.
ProcessResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir);

}  // namespace lumora::e2e
