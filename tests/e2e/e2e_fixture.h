#pragma once
// The fixture of the end-to-end scenarios: a data folder of its own for the
// app's simulated device and store, the two Mathematics terms as the tests
// know them, and runs of the built app on a script.
#include <cstdint>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_output.h"
#include "app_script.h"
#include "test_support.h"

namespace lumora::e2e {

// A pool as the scenarios see it from outside the app.
struct MathTerm {
  std::string pool;          // server folder and bank name: "Math_01"
  std::string termButton;    // the term menu's button and the term frame's label: "MathT1"
  std::string deviceFolder;  // "Math/Term01"
  int poolSize = 0;
  std::vector<int> feedbackSet;
  std::string title;         // what its start screen is titled
};

// Test output names a term by its pool.
inline void PrintTo(const MathTerm& term, std::ostream* os) { *os << term.pool; }

const MathTerm& mathTerm1();
const MathTerm& mathTerm2();
const std::vector<MathTerm>& mathTerms();
// For the names of parameterised tests: "Math_01".
std::string termName(const ::testing::TestParamInfo<MathTerm>& info);
bool inFeedbackSet(const MathTerm& term, int question);

// "Q17" -> 17; 0 for anything else.
int questionNumber(const std::string& id);

// The address the content loaders' reachability probe asks: a closed port
// on loopback, so the probe reports at once that the network is down, which
// is all a loader waits for.
inline constexpr const char* ClosedProbe = "http://127.0.0.1:9/";

// Runs the app headless on the script, keeping its device and store in
// dataDir; the script and the captured output go to workDir.
AppOutput runApp(const AppScript& script, std::uint64_t seed, const std::filesystem::path& dataDir,
                 const std::filesystem::path& workDir);

class AppTest : public ::testing::Test {
 protected:
  const std::filesystem::path& dataDir() const { return data_.path(); }
  // Runs the app headless on the script, on this test's data folder.
  AppOutput run(const AppScript& script, std::uint64_t seed);

 private:
  lumora::testing::TempDir data_;
  lumora::testing::TempDir work_;
  int runs_ = 0;
};

// The 20 questions the app draws with this seed, in slot order. The draw is
// the run's first use of the random source, so every run with the seed that
// opens the term first gets it.
const std::vector<std::string>& drawFor(const MathTerm& term, std::uint64_t seed);
// The draw as its debug line shows it: the ids joined by commas.
std::string joinDraw(const std::vector<std::string>& draw);
std::vector<std::string> splitDraw(const std::string& line);
// The first seed from 1 on whose draw holds a question of the term's feedback set.
std::uint64_t seedWithFeedbackQuestion(const MathTerm& term);

}  // namespace lumora::e2e
